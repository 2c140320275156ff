// Opening a picture file for decoding.
#include "ofPictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ofOpenPictureFile(const std::string& path) {
    if (path.empty()) return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}
