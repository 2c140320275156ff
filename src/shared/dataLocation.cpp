// Finding the data/ folder, and the user's folder for an installed copy.
#include "dataLocation.h"

#include "ofExecutable.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

dataRoot findDataRoot() {
    struct candidate {
        std::string folder;
        bool installed;
    };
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
    for (const candidate& c : candidates)
        if (!c.folder.empty() && isFolder(c.folder + "/data")) return {ofRealPath(c.folder), c.installed};
    return {};
}

std::string userSettingsFolder() {
    // Relative values are to be ignored, as the XDG base directory rules say.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/') return std::string(configHome) + "/quorvane";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config/quorvane";
}

dataPlaces findDataPlaces(const std::string& picturesFolder) {
    dataPlaces places;
    const dataRoot root = findDataRoot();
    places.root = root.folder;
    places.installed = root.installed;
    if (!picturesFolder.empty())
        places.imagesFolder = picturesFolder.back() == '/' ? picturesFolder : picturesFolder + "/";
    if (root.installed) {
        const std::string folder = userSettingsFolder();
        if (!folder.empty()) {
            places.settingsFile = folder + "/controlPanelSettings.xml";
            places.settingsFolderMadeOnSave = true;
        }
    }
    return places;
}
