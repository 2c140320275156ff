// Reading a small file that is outside input: only a regular file counts,
// it is opened without blocking (a pipe without a writer, a device or a
// terminal in its place can never stall the program), and no more than a
// fixed number of bytes is ever read into memory, however large the file
// is or grows while it is read.
//
// Plain POSIX; depends on nothing else.
#pragma once
#include <cstddef>
#include <string>

/// Reads at most `maxBytes` bytes from the start of the regular file at
/// `path` into `bytes`; `whole` tells whether the file ended within them.
/// False, with `bytes` and `whole` untouched, when the path cannot be
/// opened, is no regular file (a folder, a pipe, a device) or a read fails.
bool ofReadFileHead(const std::string& path, std::size_t maxBytes, std::string& bytes, bool& whole);

/// Reads the whole regular file at `path` into `bytes` when it holds at
/// most `maxBytes` bytes. False, with `bytes` untouched, for anything else:
/// missing, unreadable, no regular file, larger (or grown larger while
/// being read), a failed read.
bool ofReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes);
