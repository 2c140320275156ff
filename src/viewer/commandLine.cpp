// Reading the viewer's command line and checking the folder it names.
#include "commandLine.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif

namespace {

const char* const usageText =
    "Usage: quorvane [FOLDER]\n"
    "Blends two pictures on the graphics card: pick a base and a blend picture in\n"
    "the control panel, a blend mode, contrast, brightness and the blend mix.\n"
    "\n"
    "  FOLDER     offer the pictures in FOLDER in both file lists instead of the\n"
    "             bundled ones\n"
    "  --help     this text\n"
    "  --version  the version number\n"
    "\n"
    "\"save\" keeps the panel's values in controlPanelSettings.xml: in the data\n"
    "folder, or, for an installed copy, in $XDG_CONFIG_HOME/quorvane\n"
    "(~/.config/quorvane by default).\n";

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "quorvane: %s (see quorvane --help)\n", message.c_str());
    std::exit(2);
}

// The name as given, for a message: control characters (a line break, a
// terminal escape) shown as '?', so the message stays one plain line.
std::string printable(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return name;
}

[[noreturn]] void folderError(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "quorvane: %s: %s\n", printable(name).c_str(), why.c_str());
    std::exit(2);
}

// The folder as an absolute path, so that it keeps its meaning once the
// program works from its data folder; ends the process when it is not a
// folder the program can list.
std::string checkedFolder(const std::string& name) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0) {
        folderError(name, errno == ENOENT ? "no such folder" : std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) folderError(name, "not a folder");
    DIR* dir = opendir(name.c_str());
    if (!dir) folderError(name, std::string("cannot read the folder: ") + std::strerror(errno));
    closedir(dir);
    char resolved[PATH_MAX];
    if (!realpath(name.c_str(), resolved)) folderError(name, std::strerror(errno));
    std::string folder = resolved;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

viewerArguments parseViewerArguments(int argc, char** argv) {
    std::vector<std::string> folders;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            folders.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("quorvane %s\n", QUORVANE_VERSION);
            std::exit(0);
        } else {
            usageError("unknown option " + printable(arg));
        }
    }
    if (folders.size() > 1) usageError("expects at most one FOLDER, got " + std::to_string(folders.size()));
    viewerArguments parsed;
    if (!folders.empty()) {
        if (folders[0].empty()) usageError("the FOLDER name is empty");
        parsed.picturesFolder = checkedFolder(folders[0]);
    }
    return parsed;
}
