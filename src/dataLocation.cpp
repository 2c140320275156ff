// Finding the data/ folder from the executable's place.
#include "dataLocation.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// does not.
bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Resolves links and ".." parts; the path must exist, otherwise the result is "".
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

std::string executableFolder() {
    std::string self = realPath("/proc/self/exe");
    size_t slash = self.find_last_of('/');
    if (slash == std::string::npos) return "";
    // An executable directly below the root has its only slash at 0, where substr would give "",
    // the value that means unknown.
    return slash == 0 ? "/" : self.substr(0, slash);
}

std::string findDataRoot() {
    std::vector<std::string> candidates;
    const std::string here = executableFolder();
    if (!here.empty()) {
        candidates.push_back(here);
        candidates.push_back(here + "/../share/quorvane");
#if defined(QUORVANE_SOURCE_DIR) && defined(QUORVANE_BINARY_DIR)
        // The executable in the build folder uses the source tree's data.
        if (here == realPath(QUORVANE_BINARY_DIR)) candidates.push_back(QUORVANE_SOURCE_DIR);
#endif
    }
    candidates.push_back(currentFolder());
    // Order is priority: the first folder with a data folder wins. An empty entry, left when the
    // current folder is unknown, is skipped, as it would otherwise test "/data".
    for (const std::string& folder : candidates)
        if (!folder.empty() && isFolder(folder + "/data")) return realPath(folder);
    return "";
}
