// The atomic file replacement: mkstemp in the target's folder, fsync,
// rename, fsync of the folder.
#include "ofAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool failWith(std::string& error, const std::string& why) {
    error = why;
    return false;
}

}  // namespace

bool ofWriteAll(int fd, const void* data, size_t size, std::string& error) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return failWith(error, written < 0 ? std::strerror(errno) : "nothing could be written");
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

bool ofWriteFileAtomically(const std::string& path, const ofFileFiller& fill, std::string& error) {
    const std::string folder = folderOf(path);
    std::string temporary = folder + "/.quorvane-XXXXXX";
    int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return failWith(error, std::strerror(errno));
    // mkstemp makes the file private; a picture gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    bool ok = fill(fd, error);
    if (ok && fsync(fd) != 0) ok = failWith(error, std::strerror(errno));
    if (close(fd) != 0 && ok) ok = failWith(error, std::strerror(errno));
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = failWith(error, std::strerror(errno));
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    // The new name is on disk only once its folder is.
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}
