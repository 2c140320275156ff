// Opening a picture file for decoding, the one way both the programs (which
// hand the descriptor to the decoder process) and in-process decoding do it.
#pragma once
#include <string>

/// Opens `path` read only, without waiting (a named pipe in the images
/// folder would otherwise block until something writes to it), and keeps it
/// only when it is a regular file on a file system of files: never one of
/// the kernel's (procfs, sysfs and the like), whose "regular files" are the
/// program's own memory, its descriptors or the kernel's settings, reached
/// through a symbolic link as easily as a picture. The descriptor
/// (close-on-exec), or -1.
int ofOpenPictureFile(const std::string& path);

/// Whether the open descriptor `fd` is a file of the kernel's (see above).
bool ofIsKernelFile(int fd);
