// The checks of the renderer's input files, by stat(2) and access(2).
#include "renderInputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char* const notAPicture =
    "is not a picture the viewer reads (PNG, JPEG, BMP, GIF, TIFF, TGA, WebP, PBM/PGM/PPM), "
    "or it is damaged or too large";

std::string unreadablePicture(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "is a folder, not a picture";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (access(path.c_str(), R_OK) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    return "";
}

bool identifyFile(const std::string& path, fileIdentity& id) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    fileIdentity first, second;
    return identifyFile(a, first) && identifyFile(b, second) && first == second;
}
