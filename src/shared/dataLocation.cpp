// Finding the data/ folder, and the user's folder for an installed copy.
#include "dataLocation.h"

#include "ofExecutable.h"
#include "ofRegularFile.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && entry->pw_dir[0] == '/' ? std::string(entry->pw_dir) : std::string();
}

}  // namespace

namespace {

struct candidate {
    std::string folder;
    bool installed;
};

std::vector<candidate> candidates() {
    std::vector<candidate> candidates{{currentFolder(), false}};
    const std::string here = ofExecutableFolder();
    if (!here.empty()) {
        candidates.push_back({here, false});
        candidates.push_back({here + "/../share/quorvane", true});
#if defined(QUORVANE_SOURCE_DIR) && defined(QUORVANE_BINARY_DIR)
        // The executable in the build folder uses the source tree's data.
        if (here == ofRealPath(QUORVANE_BINARY_DIR)) candidates.push_back({QUORVANE_SOURCE_DIR, false});
#endif
    }
    return candidates;
}

}  // namespace

dataRoot findDataRoot() {
    for (const candidate& c : candidates())
        if (!c.folder.empty() && isFolder(c.folder + "/data")) return {ofRealPath(c.folder), c.installed};
    return {};
}

std::vector<std::string> dataRootCandidates() {
    std::vector<std::string> folders;
    for (const candidate& c : candidates()) {
        if (c.folder.empty()) continue;
        // As the user would write it: links resolved where it exists, the
        // ".." taken out where it does not; each folder once.
        std::string real = ofRealPath(c.folder);
        if (real.empty()) real = std::filesystem::path(c.folder).lexically_normal().string();
        while (real.size() > 1 && real.back() == '/') real.pop_back();
        if (std::find(folders.begin(), folders.end(), real) == folders.end()) folders.push_back(real);
    }
    return folders;
}

namespace {

// $XDG_CONFIG_HOME, or ~/.config; "" without a home folder. Relative values
// are to be ignored, as the XDG base directory rules say.
std::string userConfigFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/') return configHome;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

}  // namespace

std::string userSettingsFolder() {
    const std::string config = userConfigFolder();
    return config.empty() ? std::string() : config + "/quorvane";
}

std::string userPicturesFolder() {
    const std::string home = homeFolder();
    if (home.empty()) return "";
    // The file is the user's shell fragment: XDG_PICTURES_DIR="$HOME/Pictures".
    // Only that form and an absolute path in quotes are taken, as the tools
    // that write the file write it; as in the shell, the last line counts.
    std::string text, found;
    const std::string config = userConfigFolder();
    if (!config.empty() && ofReadSmallFile(config + "/user-dirs.dirs", 64 * 1024, text)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        size_t at = 0;
        while ((at = text.find(key, at)) != std::string::npos) {
            const bool lineStart = at == 0 || text[at - 1] == '\n';
            const size_t from = at + key.size(), end = text.find('"', from);
            at = from;
            if (!lineStart || end == std::string::npos) continue;
            std::string value = text.substr(from, end - from);
            if (value.find('\n') != std::string::npos) continue;
            if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
                value = home + value.substr(5);
            if (value.empty() || value[0] != '/') continue;
            while (value.size() > 1 && value.back() == '/') value.pop_back();
            found = value;
        }
    }
    return found.empty() ? home + "/Pictures" : found;
}

dataPlaces findDataPlaces(const std::string& picturesFolder) {
    dataPlaces places;
    const dataRoot root = findDataRoot();
    places.root = root.folder;
    places.dataMissing = root.folder.empty();
    places.installed = root.installed;
    if (!root.folder.empty() && !root.installed) places.exportsFolder = root.folder + "/data/exports";
    if (!picturesFolder.empty())
        places.imagesFolder = picturesFolder.back() == '/' ? picturesFolder : picturesFolder + "/";
    if (root.installed) {
        const std::string pictures = userPicturesFolder();
        if (!pictures.empty()) places.exportsFolder = pictures + "/quorvane";
        const std::string folder = userSettingsFolder();
        if (!folder.empty()) {
            places.settingsFile = folder + "/controlPanelSettings.xml";
            places.settingsFolderMadeOnSave = true;
        }
    }
    return places;
}
