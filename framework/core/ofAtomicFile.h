// Replacing a file whole: the new content goes into a new file beside it,
// which is flushed to disk and only then renamed over the old name, so a
// crash, a full disk or a failed write never leaves a broken file behind.
// The replaced file keeps its permissions, and a symbolic link in its place
// keeps pointing where it did: its target gets the new content.
//
// Plain POSIX; depends on nothing else.
#pragma once
#include <functional>
#include <string>

/// Fills the open, empty file `fd`; false, with the reason in `error`, when
/// it could not.
using ofFileFiller = std::function<bool(int fd, std::string& error)>;

/// Replaces the file at `path` with what `fill` writes: follows symbolic
/// links at `path` (a chain of them, dangling or not) to the file they name,
/// makes a new file in that file's folder, lets `fill` write it, flushes it
/// to disk, gives it the old file's permissions (a new file's usual ones
/// when there was none), renames it over the old one and flushes the
/// folder. False, with the reason in `error` and nothing left behind, when
/// any step fails (a chain of links that never ends among them); the old
/// file is then as it was.
bool ofWriteFileAtomically(const std::string& path, const ofFileFiller& fill, std::string& error);

/// Writes all of `size` bytes at `data` to `fd`, going on after partial
/// writes and interruptions. False, with the reason in `error`, when the
/// system refuses (a full disk).
bool ofWriteAll(int fd, const void* data, size_t size, std::string& error);
