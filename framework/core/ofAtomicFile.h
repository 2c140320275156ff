// Replacing a file whole: the new content goes into a new file beside it,
// which is flushed to disk and only then renamed over the old name, so a
// crash, a full disk or a failed write never leaves a broken file behind.
// The replaced file keeps its permissions, and a symbolic link in its place
// keeps pointing where it did: its target gets the new content, but only a
// link the system itself would follow for this user. In a shared folder
// that anyone may write into and whose sticky bit keeps each user's files
// their own (/tmp), a link is followed only when it is the user's or the
// folder owner's: another user's link there would have the program replace
// whatever file of the user's it names. Only a regular file (or no file) is
// ever replaced: never a named pipe, a device, a socket or a folder.
//
// Plain POSIX; depends on nothing else.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

/// Fills the open, empty file `fd`; false, with the reason in `error`, when
/// it could not.
using ofFileFiller = std::function<bool(int fd, std::string& error)>;

/// Whether a process of the user `follower` may follow a symbolic link owned
/// by `linkOwner` that lies in a folder of mode `folderMode` owned by
/// `folderOwner`: always outside a sticky, world-writable folder; inside
/// one, only a link of the follower's own or of the folder's owner.
bool ofMayFollowLink(uid_t follower, uid_t linkOwner, mode_t folderMode, uid_t folderOwner);

/// The file a replacement of `path` writes: `path` itself, or the end of
/// the chain of symbolic links at `path` (dangling or not) when every link
/// of it may be followed (ofMayFollowLink, for this process's user). False,
/// with why in `error` ("it is a named pipe, not a file", ...), for a link
/// that may not be followed, a chain that never ends, or anything but a
/// regular file or nothing at its end.
bool ofReplacementTarget(const std::string& path, std::string& target, std::string& error);

/// Replaces the file at `path` with what `fill` writes: follows symbolic
/// links at `path` as ofReplacementTarget does to the file they name,
/// makes a new file in that file's folder, lets `fill` write it, flushes it
/// to disk, gives it the old file's permissions (a new file's usual ones
/// when there was none), renames it over the old one and flushes the
/// folder. False, with the reason in `error` and nothing left behind, when
/// any step fails (ofReplacementTarget's refusals among them); the old
/// file is then as it was.
bool ofWriteFileAtomically(const std::string& path, const ofFileFiller& fill, std::string& error);

/// Writes all of `size` bytes at `data` to `fd`, going on after partial
/// writes and interruptions. False, with the reason in `error`, when the
/// system refuses (a full disk).
bool ofWriteAll(int fd, const void* data, size_t size, std::string& error);
