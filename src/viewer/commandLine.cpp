// Reading the viewer's command line and checking the folder it names.
#include "commandLine.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ofPathNames.h"
#include "ofReport.h"

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif

namespace {

const char* const usageText =
    "Usage: quorvane [FOLDER | FILE...]\n"
    "Blends two pictures on the graphics card: pick a base and a blend picture in\n"
    "the control panel, a blend mode, contrast, brightness and the blend mix.\n"
    "\n"
    "  FOLDER     offer the pictures in FOLDER in both file lists instead of the\n"
    "             bundled ones (the first two shown as base and blend)\n"
    "  FILE       a picture: shown as it is (it is both the base and the blend),\n"
    "             its folder's pictures offered; Left and Right step through them\n"
    "  FILE FILE...  exactly these pictures offered, in this order: the first\n"
    "             shown as it is; with two, the second is the blend\n"
    "  --help     this text\n"
    "  --version  the version number\n"
    "\n"
    "The picture is drawn at its own size at the top-left corner of the part of\n"
    "the window the panel leaves free (the whole window with the panel folded),\n"
    "shrunk to fit when larger; a blend of another size is laid over it from the\n"
    "same corner at its own size (where it is smaller, its edge pixels carry on).\n"
    "Transparent pixels show their stored colour, or a checkerboard through them\n"
    "(t). A JPEG or PNG that ends early is shown as far as it decodes.\n"
    "\n"
    "Keys: Left/Right previous/next base picture (both while base and blend are\n"
    "the same; folders and files that are no picture are passed over, round the\n"
    "list), Up/Down blend picture, [ ] blend mode, + - 1 0 zoom, Shift+arrows\n"
    "pan, i information line, t checkerboard, F11 full screen, F1 all keys,\n"
    "e exports the blend at the base picture's size as a PNG (into the data\n"
    "folder's exports/, or for an installed copy the pictures folder's quorvane/)\n"
    "and prints the quorvane-render command line that makes the same file; of an\n"
    "animated GIF or WebP, which plays, as an animated WebP (Shift+e: the frame\n"
    "shown, as a PNG); p pauses and plays, and , and . step a frame while paused;\n"
    "Ctrl+C copies the same picture to the clipboard, Ctrl+V and Ctrl+Shift+V\n"
    "paste a picture (or a copied file) as the base or the blend; Escape quits.\n"
    "Files dropped on the picture or a list become the base or the blend, a\n"
    "folder dropped is offered in both lists.\n"
    "\n"
    "Without a data folder (data/ with the shaders and the readme) it says so in\n"
    "one line naming the folders it looked in, and shows pictures unblended.\n"
    "\n"
    "\"save\" keeps the panel's values in controlPanelSettings.xml: in the data\n"
    "folder, or, for an installed copy, in $XDG_CONFIG_HOME/quorvane\n"
    "(~/.config/quorvane by default).\n";

[[noreturn]] void usageError(const std::string& message) {
    ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane: " + ofShownName(message) + " (see quorvane --help)");
    std::exit(2);
}

[[noreturn]] void folderError(const std::string& name, const std::string& why) {
    ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane: " + ofShownName(name + ": " + why));
    std::exit(2);
}

std::string absolutePath(const std::string& name) {
    char resolved[PATH_MAX];
    if (!realpath(name.c_str(), resolved)) folderError(name, std::strerror(errno));
    std::string path = resolved;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool isRegularFile(const std::string& name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A picture named to show: a regular file the program can read, as an
// absolute path (whether it is a picture shows when it loads, as for a
// pick).
std::string checkedPicture(const std::string& name) {
    if (!isRegularFile(name)) folderError(name, "not a picture file");
    if (access(name.c_str(), R_OK) != 0) folderError(name, std::string("cannot read the file: ") + std::strerror(errno));
    return absolutePath(name);
}

// The folder as an absolute path, so that it keeps its meaning once the
// program works from its data folder; ends the process when it is not a
// folder the program can list.
std::string checkedFolder(const std::string& name) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0) {
        folderError(name, errno == ENOENT ? "no such folder or file" : std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) folderError(name, "neither a folder nor a picture file");
    DIR* dir = opendir(name.c_str());
    if (!dir) folderError(name, std::string("cannot read the folder: ") + std::strerror(errno));
    closedir(dir);
    return absolutePath(name);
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
            std::string text = usageText;
            text.pop_back();  // its last line feed: the report adds one
            ofReport(ofReportKind::output, OF_LOG_NOTICE, text);
            std::exit(0);
        } else if (arg == "--version") {
            ofReport(ofReportKind::output, OF_LOG_NOTICE, std::string("quorvane ") + QUORVANE_VERSION);
            std::exit(0);
        } else {
            usageError("unknown option " + arg);
        }
    }
    viewerArguments parsed;
    for (const std::string& name : folders)
        if (name.empty()) usageError("the FOLDER name is empty");
    const bool pictures = !folders.empty() && isRegularFile(folders[0]);
    if (!pictures && folders.size() > 1)
        usageError("expects one FOLDER, or picture files, got " + std::to_string(folders.size()) + " names");
    if (pictures) {
        for (const std::string& name : folders) parsed.pictureFiles.push_back(checkedPicture(name));
        parsed.picturesFolder = ofFolderOf(parsed.pictureFiles.front());
    } else if (!folders.empty()) {
        parsed.picturesFolder = checkedFolder(folders[0]);
    }
    return parsed;
}
