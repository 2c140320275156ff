/*
 * Resolves paths with realpath and finds the program's folder by cutting the target of
 * /proc/self/exe at its last slash, with an empty string on failure.
 */
#include "ofExecutable.h"

#include <limits.h>
#include <stdlib.h>

std::string ofRealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ofExecutableFolder() {
    const std::string self = ofRealPath("/proc/self/exe");
    const size_t slash = self.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : self.substr(0, slash);
}
