// The atomic file replacement: links followed to their target (those the
// system would follow), a new file beside it, fsync, the old permissions,
// rename, fsync of the folder.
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

// What stands at a name that is no file to replace, as words that follow
// "it is" or "it leads to ..., ".
const char* notAFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    return "not a regular file";
}

class descriptor {
public:
    explicit descriptor(int fd) : fd(fd) {}
    ~descriptor() {
        if (fd >= 0) close(fd);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int fd;
};

}  // namespace

bool ofMayFollowLink(uid_t follower, uid_t linkOwner, mode_t folderMode, uid_t folderOwner) {
    const bool shared = (folderMode & S_ISVTX) && (folderMode & S_IWOTH);
    return !shared || linkOwner == follower || linkOwner == folderOwner;
}

bool ofReplacementTarget(const std::string& path, std::string& target, std::string& error) {
    // Each link is looked at through a descriptor of its own, so that its
    // owner, its folder and what it says are of one and the same link, even
    // while someone swaps the names around. The folders above it are the
    // system's to resolve, by its own rules.
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const descriptor folder(open(ofFolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd < 0) return true;  // making the new file beside it fails, and says why
        const descriptor link(openat(folder.fd, ofFileNameOf(target).empty() ? "." : ofFileNameOf(target).c_str(),
                                     O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info, folderInfo;
        if (link.fd < 0 || fstat(link.fd, &info) != 0) return true;  // nothing there yet: a new file
        const std::string at = target == path ? "it is " : "it leads to " + target + ", ";
        if (S_ISREG(info.st_mode)) return true;
        if (!S_ISLNK(info.st_mode)) return failWith(error, at + notAFile(info.st_mode));
        if (fstat(folder.fd, &folderInfo) != 0) return failWith(error, std::strerror(errno));
        if (!ofMayFollowLink(geteuid(), info.st_uid, folderInfo.st_mode, folderInfo.st_uid))
            return failWith(error, (target == path ? "it is" : "it leads to " + target + ",") +
                                       std::string(" a symbolic link of another user's in the shared folder ") +
                                       ofFolderOf(target) + ", which is not followed");
        std::vector<char> content(size_t(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlinkat(link.fd, "", content.data(), content.size());
        if (length < 0) return failWith(error, std::strerror(errno));
        if (size_t(length) >= content.size()) return failWith(error, "a symbolic link changed while it was read");
        const std::string to(content.data(), size_t(length));
        target = (!to.empty() && to[0] == '/') ? to : ofFolderOf(target) + "/" + to;
    }
    return failWith(error, std::strerror(ELOOP));
}

namespace {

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
    if (!ofReplacementTarget(path, target, error)) return false;
    std::string temporary;
    const int fd = createBeside(target, temporary, error);
    if (fd < 0) return false;

    bool ok = fill(fd, error);
    // The replaced file keeps who may read and write it.
    struct stat old;
    if (ok && lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 0777) != 0)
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
