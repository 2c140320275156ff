// The parts of a path by its last slash, the one way every part of the
// programs takes them apart: the folder it lies in, its file name, and the
// name without its ending.
#pragma once
#include <string>

/// The folder `path` lies in, without a slash at its end: "a/b/c.png" gives
/// "a/b", "/c.png" gives "/", a bare "c.png" gives ".".
std::string ofFolderOf(const std::string& path);

/// Its last part, after the last slash: "a/b/c.png" gives "c.png"; a bare
/// name is itself, and a path ending in a slash gives "".
std::string ofFileNameOf(const std::string& path);

/// The file name without its last ending: "a/b/c.tar.gz" gives "c.tar",
/// ".hidden" stays ".hidden" (a leading dot is no ending).
std::string ofFileStem(const std::string& path);
