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

namespace {

bool isNameByte(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// $HOME or ${HOME} at `at` (just past the '$'): its value appended and `at`
// moved past it; false for any other expansion, whose value is not ours to
// guess (another variable, a command's output).
bool expandHome(const std::string& line, size_t& at, const std::string& home, std::string& value) {
    if (line.compare(at, 6, "{HOME}") == 0) {
        at += 6;
    } else if (line.compare(at, 4, "HOME") == 0 && (at + 4 == line.size() || !isNameByte(line[at + 4]))) {
        at += 4;
    } else {
        return false;
    }
    value += home;
    return true;
}

// The value a POSIX shell gives a variable from the assignment's word that
// starts at `at` in `line`, as sourcing the file sets it: unquoted, "double"
// or 'single' quoted parts, backslashes, $HOME, ${HOME} and a leading ~.
// False when the line would not set it so (a command after it, an
// unfinished quote) or needs what only a shell could tell.
bool shellAssignment(const std::string& line, size_t at, const std::string& home, std::string& value) {
    value.clear();
    if (line.compare(at, 1, "~") == 0 && (at + 1 == line.size() || line[at + 1] == '/' || line[at + 1] == ' ' ||
                                           line[at + 1] == '\t' || line[at + 1] == ';')) {
        value = home;
        ++at;
    }
    const std::string ends = " \t;&|<>()";
    while (at < line.size() && ends.find(line[at]) == std::string::npos) {
        const char c = line[at++];
        if (c == '\'') {
            const size_t close = line.find('\'', at);
            if (close == std::string::npos) return false;
            value += line.substr(at, close - at);
            at = close + 1;
        } else if (c == '"') {
            for (;;) {
                if (at >= line.size()) return false;
                const char d = line[at++];
                if (d == '"') break;
                if (d == '`') return false;
                if (d == '$' && !expandHome(line, at, home, value)) return false;
                if (d == '$') continue;
                if (d == '\\' && at < line.size() && std::string("$`\"\\").find(line[at]) != std::string::npos) {
                    value += line[at++];
                } else {
                    value += d;
                }
            }
        } else if (c == '\\') {
            if (at >= line.size()) return false;  // a line continued: not ours to join
            value += line[at++];
        } else if (c == '`') {
            return false;
        } else if (c == '$') {
            if (!expandHome(line, at, home, value)) return false;
        } else {
            value += c;
        }
    }
    // Only blanks, a comment or the next command may follow: a word after
    // it would make the assignment that command's alone.
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at == line.size() || line[at] == '#' || line[at] == ';';
}

}  // namespace

std::string userPicturesFolder() {
    const std::string home = homeFolder();
    if (home.empty()) return "";
    // The file is the user's shell fragment, which xdg-user-dir reads by
    // sourcing it: XDG_PICTURES_DIR="$HOME/Pictures" as the tools write it,
    // or any other form a shell sets the variable by (unquoted, ${HOME}, an
    // indented line). As in the shell, the last line that sets it counts; a
    // value that is not an absolute path leaves ~/Pictures.
    std::string text, found;
    bool set = false;
    const std::string config = userConfigFolder();
    if (!config.empty() && ofReadSmallFile(config + "/user-dirs.dirs", 64 * 1024, text)) {
        const std::string key = "XDG_PICTURES_DIR=";
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            const size_t at = line.find_first_not_of(" \t");
            std::string value;
            if (at == std::string::npos || line.compare(at, key.size(), key) != 0 ||
                !shellAssignment(line, at + key.size(), home, value))
                continue;
            while (value.size() > 1 && value.back() == '/') value.pop_back();
            found = value;
            set = true;
        }
    }
    return set && !found.empty() && found[0] == '/' ? found : home + "/Pictures";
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
