// Making a folder with its parents, as `mkdir -p` does, for the programs
// that write into a folder the user names or that they own.
//
// Plain POSIX; depends on nothing else.
#pragma once
#include <string>

/// Makes `path` and every missing folder above it (mode 0777 less the
/// umask). 0 when `path` is a folder afterwards; else the errno of the
/// step that failed, with the folder it failed at in `failedAt`, ENOTDIR
/// when something that is no folder stands at `path` itself.
int ofMakeFolders(const std::string& path, std::string& failedAt);

/// The same, told in words: "" when `path` is a folder afterwards, else
/// "SHOWN is not a folder" or "cannot make the folder F: why", SHOWN being
/// the name `path` is shown by (the user's own spelling) and F the folder
/// it failed at (SHOWN when that is `path` itself).
std::string ofMakeFoldersProblem(const std::string& path, const std::string& shown);
