// Sorting dropped URIs.
#include "droppedFiles.h"

#include <sys/stat.h>

#include "ofUriList.h"

droppedFiles readDroppedUris(const std::vector<std::string>& uris) {
    droppedFiles dropped;
    bool first = true;
    for (const std::string& uri : uris) {
        std::string path;
        if (!ofFileUriToPath(uri, path)) {
            if (dropped.refused.empty()) dropped.refused = uri;
            continue;
        }
        struct stat info;
        const bool folder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (folder && first) dropped.folder = path;
        else if (!folder && dropped.folder.empty()) dropped.files.push_back(path);
        first = false;
    }
    return dropped;
}
