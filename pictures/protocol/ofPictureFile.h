// Opening a picture file for decoding, the one way both the programs (which
// hand the descriptor to the decoder process) and in-process decoding do it.
#pragma once
#include <cstddef>
#include <string>

#include "ofPictureResult.h"

/// Opens `path` read only and keeps it only when it is a regular file on a
/// file system of files: never one of the kernel's (procfs, sysfs and the
/// like), whose "regular files" are the program's own memory, its
/// descriptors or the kernel's settings, reached through a symbolic link as
/// easily as a picture. Nor is a path followed through procfs's links to
/// open files (/proc/self/fd/N, /proc/PID/root/...), which lead to whatever
/// the program or another has open. What stands at the path is looked at
/// before it is opened for reading, so a device or a terminal is never
/// opened for reading at all, and the reading open neither waits (a named
/// pipe put in its place) nor takes a terminal over. The descriptor
/// (close-on-exec), or -1 with why in `why` when given, a refusal of the
/// kind cannotBeRead: "cannot be read: ...", "a folder, not a picture",
/// "not a regular file" or ofKernelFileReason.
int ofOpenPictureFile(const std::string& path, ofPictureResult* why = nullptr);

/// Reads the first `count` bytes (at most) of the picture file at `path`,
/// opened as above, into `into`; how many came, 0 when it cannot be opened
/// or read (for a look at what a file is before it is decoded).
size_t ofReadPictureFileStart(const std::string& path, unsigned char* into, size_t count);

/// "a file of the kernel's (/proc, /sys), not a picture".
extern const char* const ofKernelFileReason;

/// Whether the open descriptor `fd` is a file of the kernel's (see above).
bool ofIsKernelFile(int fd);
