// What the renderer checks of the files it is given before it draws: that a
// picture can be read at all, that an output may be written where it is named, what to say when one does not decode, and
// which names are one file (so that no output ever replaces an input). Used
// alike by the single picture and by every picture of a batch.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>

/// Why the file at `path` cannot be tried as a picture ("cannot be read:
/// ...", "is a folder, not a picture", "is not a regular file"), words that
/// follow its name; "" when it can be tried.
std::string unreadablePicture(const std::string& path);

/// Why no picture can be written at `path` ("it is a named pipe, not a
/// file", "it is a symbolic link of another user's in the shared folder
/// /tmp, which is not followed", ...: see ofReplacementTarget), words that
/// follow "cannot write NAME: "; "" when one can be tried.
std::string unwritableOutput(const std::string& path);

/// A file as the system knows it: device and inode, the same through every
/// name (a symbolic link, a hard link, another spelling of the path).
using fileIdentity = std::pair<dev_t, ino_t>;

/// The identity of what `path` names (through symbolic links); false when
/// nothing is there.
bool identifyFile(const std::string& path, fileIdentity& id);

/// True when both names lead to one existing file.
bool sameFile(const std::string& a, const std::string& b);
