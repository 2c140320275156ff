// What files handed over by another program (dropped, or pasted as a list)
// ask of the viewer: the local files among them in their order, a folder
// when the first is one, and the first URI that names no local file, which
// is refused.
#pragma once
#include <string>
#include <vector>

struct droppedFiles {
    /// Local files that are not folders, in the order given.
    std::vector<std::string> files;
    /// The first entry when it is a folder (then files is empty); "".
    std::string folder;
    /// The first URI that is not a local file (http:, another host's),
    /// "" when there is none.
    std::string refused;
};

/// Sorts `uris` so; a path that does not exist counts as a file (its load
/// then says why it failed).
droppedFiles readDroppedUris(const std::vector<std::string>& uris);
