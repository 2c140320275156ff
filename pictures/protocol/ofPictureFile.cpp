// Opening a picture file for decoding: resolved without procfs's links to
// open files, looked at through a path-only descriptor first, then opened
// for reading and looked at again.
#include "ofPictureFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char* const ofKernelFileReason = "a file of the kernel's (/proc, /sys), not a picture";

namespace {

// File systems whose files the kernel makes up as they are read.
const unsigned long kernelFileSystems[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,      DEBUGFS_MAGIC,   TRACEFS_MAGIC,    SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,  PSTOREFS_MAGIC,  EFIVARFS_MAGIC,   SELINUX_MAGIC,    SMACK_MAGIC,
    BINFMTFS_MAGIC,   DEVPTS_SUPER_MAGIC, NSFS_MAGIC,    0x62656570 /* configfs */, 0x65735543 /* fusectl */,
};

// `path` opened with `flags`, through ordinary symbolic links but none of
// procfs's links to open files (the call fails with ELOOP at one). On a
// kernel without openat2 (before 5.6), a plain open.
int openWithoutMagicLinks(const std::string& path, int flags, bool magicLinks = false) {
    struct open_how how = {};
    how.flags = uint64_t(flags);
    how.resolve = magicLinks ? 0 : RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) return open(path.c_str(), flags);
    return int(fd);
}

int refuse(ofPictureResult* why, const std::string& reason, int fd = -1) {
    if (fd >= 0) close(fd);
    if (why) *why = {ofRefusalKind::cannotBeRead, reason};
    return -1;
}

// Why a path-only descriptor is no picture to read; "" when it may be one.
std::string notAPictureFile(int fd, struct stat& info) {
    if (fstat(fd, &info) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (ofIsKernelFile(fd)) return ofKernelFileReason;
    if (S_ISDIR(info.st_mode)) return "a folder, not a picture";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    return "";
}

}  // namespace

bool ofIsKernelFile(int fd) {
    struct statfs system;
    if (fstatfs(fd, &system) != 0) return true;  // not known to be a file of files
    for (unsigned long type : kernelFileSystems)
        if ((unsigned long)(system.f_type) == type) return true;
    return false;
}

int ofOpenPictureFile(const std::string& path, ofPictureResult* why) {
    if (path.empty()) return refuse(why, "no file was named");
    const int place = openWithoutMagicLinks(path, O_PATH | O_CLOEXEC);
    if (place < 0) {
        const int error = errno;
        // A link procfs makes to an open file is refused, as any file of the
        // kernel's: the path leads there when it opens with such links.
        const int throughProc = error == ELOOP ? openWithoutMagicLinks(path, O_PATH | O_CLOEXEC, true) : -1;
        if (throughProc >= 0) return refuse(why, ofKernelFileReason, throughProc);
        return refuse(why, std::string("cannot be read: ") + std::strerror(error));
    }
    struct stat seen, opened;
    const std::string problem = notAPictureFile(place, seen);
    close(place);
    if (!problem.empty()) return refuse(why, problem);
    const int fd = openWithoutMagicLinks(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(why, std::string("cannot be read: ") + std::strerror(errno));
    // Swapped for something else since it was looked at: looked at again.
    const std::string now = notAPictureFile(fd, opened);
    if (!now.empty()) return refuse(why, now, fd);
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)
        return refuse(why, "cannot be read: it changed while it was opened", fd);
    return fd;
}

size_t ofReadPictureFileStart(const std::string& path, unsigned char* into, size_t count) {
    const int fd = ofOpenPictureFile(path);
    if (fd < 0) return 0;
    const ssize_t got = pread(fd, into, count, 0);
    close(fd);
    return got > 0 ? size_t(got) : 0;
}
