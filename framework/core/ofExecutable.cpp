#include "ofExecutable.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ofPathNames.h"

std::string ofRealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ofExecutableFolder() {
    const std::string self = ofRealPath("/proc/self/exe");
    return self.empty() ? "" : ofFolderOf(self);
}

bool ofIsProgram(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}
