// The atomic file replacement: links followed to their target, a new file
// beside it, fsync, the old permissions, rename, fsync of the folder.
#include "ofAtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "ofPathNames.h"

namespace {

bool failWith(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// The file a replacement must write: a symbolic link is followed through
// any chain, dangling or not, so the links themselves stay as they are.
// False when the chain does not end (or a link cannot be read).
bool replacementTarget(const std::string& path, std::string& target, std::string& error) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        std::vector<char> link(size_t(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length < 0) return failWith(error, std::strerror(errno));
        if (size_t(length) >= link.size()) return failWith(error, "a symbolic link changed while it was read");
        const std::string to(link.data(), size_t(length));
        target = (!to.empty() && to[0] == '/') ? to : ofFolderOf(target) + "/" + to;
    }
    return failWith(error, std::strerror(ELOOP));
}

// A new, empty file of a name no other file has, beside `target`. It is
// created with the usual mode (0666 less the umask, or the folder's default
// ACL), so the umask never has to be read: setting it to read it would
// change it for every other thread meanwhile.
int createBeside(const std::string& target, std::string& name, std::string& error) {
    const std::string stem = ofFolderOf(target) + "/." + ofFileNameOf(target) + ".";
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t random = 0;
        if (getrandom(&random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random))
            random = (uint64_t(getpid()) << 32) ^ uint64_t(time(nullptr)) ^ uint64_t(attempt) * 0x9E3779B97F4A7C15u;
        std::string suffix;
        for (int k = 0; k < 8; ++k, random /= 62) suffix += digits[random % 62];
        name = stem + suffix;
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    failWith(error, std::strerror(errno));
    return -1;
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
    std::string target;
    if (!replacementTarget(path, target, error)) return false;
    std::string temporary;
    const int fd = createBeside(target, temporary, error);
    if (fd < 0) return false;

    bool ok = fill(fd, error);
    // The replaced file keeps who may read and write it.
    struct stat old;
    if (ok && stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 0777) != 0)
        ok = failWith(error, std::strerror(errno));
    if (ok && fsync(fd) != 0) ok = failWith(error, std::strerror(errno));
    if (close(fd) != 0 && ok) ok = failWith(error, std::strerror(errno));
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) ok = failWith(error, std::strerror(errno));
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The new name is on disk only once its folder is. Should this fail, the
    // file is already replaced whole, and a power loss can at worst bring
    // back the old file whole, so the replacement still counts as done.
    const int folderFd = open(ofFolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}
