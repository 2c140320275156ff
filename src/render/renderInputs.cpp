// The checks of the renderer's input files, by stat(2) and access(2).
#include "renderInputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ofAtomicFile.h"
#include "ofPictureFile.h"

std::string unreadablePicture(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "is a folder, not a picture";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (access(path.c_str(), R_OK) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    // The picture is opened as it will be read, so that the answer is about
    // what a link leads to (a file of the kernel's, or one procfs links to).
    ofPictureResult refused;
    const int fd = ofOpenPictureFile(path, &refused);
    if (fd >= 0) close(fd);
    if (fd >= 0) return "";
    const std::string& why = refused.text();
    return why.compare(0, 7, "cannot ") == 0 ? why : "is " + why;
}

std::string unwritableOutput(const std::string& path) {
    std::string target, why;
    return ofReplacementTarget(path, target, why) ? "" : why;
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
