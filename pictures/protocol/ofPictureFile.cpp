// Opening a picture file for decoding.
#include "ofPictureFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// File systems whose files the kernel makes up as they are read.
const unsigned long kernelFileSystems[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,      DEBUGFS_MAGIC,   TRACEFS_MAGIC,    SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,  PSTOREFS_MAGIC,  EFIVARFS_MAGIC,   SELINUX_MAGIC,    SMACK_MAGIC,
    BINFMTFS_MAGIC,   DEVPTS_SUPER_MAGIC, NSFS_MAGIC,    0x62656570 /* configfs */, 0x65735543 /* fusectl */,
};

}  // namespace

bool ofIsKernelFile(int fd) {
    struct statfs system;
    if (fstatfs(fd, &system) != 0) return true;  // not known to be a file of files
    for (unsigned long type : kernelFileSystems)
        if ((unsigned long)(system.f_type) == type) return true;
    return false;
}

int ofOpenPictureFile(const std::string& path) {
    if (path.empty()) return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ofIsKernelFile(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}
