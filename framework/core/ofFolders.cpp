// mkdir(2) for each folder of the path from the top.
#include "ofFolders.h"

#include <sys/stat.h>

#include <cerrno>

int ofMakeFolders(const std::string& path, std::string& failedAt) {
    // For "a/b" this makes "a", then "a/b"; starting at 1 skips the empty part before a leading
    // slash.
    for (size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/') continue;
        const std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            failedAt = part;
            return errno;
        }
    }
    // EEXIST also comes from a plain file, so this confirms the path ends in a folder.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        failedAt = path;
        return ENOTDIR;
    }
    return 0;
}
