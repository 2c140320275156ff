// dirFileList: entries copied from the reader, selection guarded by range.
#include "dirFileList.h"

#include "ofPathNames.h"

// Fills a new vector and then swaps it in whole, so another list still sharing the old entries
// keeps them unchanged. A folder that cannot be opened gives count 0 and an empty list.
int dirFileList::listFolder(const std::string& folder) {
    reader.clear();
    const int count = reader.readFolder(folder);
    auto listed = std::make_shared<std::vector<fileEntry>>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) (*listed)[size_t(i)] = {reader.nameAt(i), reader.pathAt(i)};
    entries = std::move(listed);
    return entryCount();
}

int dirFileList::listFiles(const std::vector<std::string>& paths) {
    auto listed = std::make_shared<std::vector<fileEntry>>();
    for (const std::string& path : paths) listed->push_back({ofFileNameOf(path), path});
    entries = std::move(listed);
    return entryCount();
}

bool dirFileList::relistFrom(const dirFileList& listing) {
    // Both values must be taken before entries is replaced, as they look into the old list.
    const std::string selected = selectedName();
    const bool wasSelected = indexValid(selectedIndex);
    bool changed = entryCount() != listing.entryCount();
    // Equal counts keep i inside both lists; paths are not compared.
    for (int i = 0; !changed && i < entryCount(); ++i) changed = (*entries)[size_t(i)].name != (*listing.entries)[size_t(i)].name;
    entries = listing.entries;
    selectedIndex = -1;
    // With b selected in a, b, a new list a, aa, b moves the index from 1 to 2.
    if (wasSelected)
        for (int i = 0; i < entryCount(); ++i)
            if ((*entries)[size_t(i)].name == selected) selectedIndex = i;
    return changed;
}

void dirFileList::selectIndex(int index) {
    if (indexValid(index)) selectedIndex = index;
}

int dirFileList::getSelectedIndex() const { return selectedIndex; }

std::string dirFileList::selectedPath() const { return indexValid(selectedIndex) ? (*entries)[size_t(selectedIndex)].path : std::string(); }

std::string dirFileList::selectedName() const { return indexValid(selectedIndex) ? (*entries)[size_t(selectedIndex)].name : std::string(); }

int dirFileList::entryCount() const { return entries ? static_cast<int>(entries->size()) : 0; }

std::string dirFileList::entryName(int index) const { return indexValid(index) ? (*entries)[size_t(index)].name : std::string(); }

std::string dirFileList::entryPath(int index) const { return indexValid(index) ? (*entries)[size_t(index)].path : std::string(); }

bool dirFileList::indexValid(int index) const { return index >= 0 && index < entryCount(); }
