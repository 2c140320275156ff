// Replacing a file whole: the new content goes into a new file beside it,
// which is flushed to disk and only then renamed over the old name, so a
// crash, a full disk or a failed write never leaves a broken file behind.
#pragma once
#include <functional>
#include <string>

/// Fills the open, empty file `fd`; false, with the reason in `error`, when
/// it could not.
using ofFileFiller = std::function<bool(int fd, std::string& error)>;

/// Makes a new file in `path`'s folder (usual permissions), lets `fill`
/// write it, flushes it to disk, renames it over `path` (used as given) and
/// flushes the folder. False, with the reason in `error` and nothing left
/// behind, when any step fails; `path` is then as it was.
bool ofWriteFileAtomically(const std::string& path, const ofFileFiller& fill, std::string& error);

/// Writes all of `size` bytes at `data` to `fd`, going on after partial
/// writes and interruptions. False, with the reason in `error`, when the
/// system refuses (a full disk).
bool ofWriteAll(int fd, const void* data, size_t size, std::string& error);
