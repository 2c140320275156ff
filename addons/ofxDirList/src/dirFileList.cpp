// dirFileList: entries copied from the reader, selection guarded by range.
#include "dirFileList.h"

int dirFileList::listFolder(const std::string& folder) {
    entries.clear();
    reader.clear();
    const int count = reader.readFolder(folder);
    entries.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) entries[i] = {reader.nameAt(i), reader.pathAt(i)};
    return entryCount();
}

bool dirFileList::relistFolder(const std::string& folder) {
    const std::string selected = selectedName();
    const bool wasSelected = indexValid(selectedIndex);
    std::vector<fileEntry> before;
    before.swap(entries);
    listFolder(folder);
    selectedIndex = -1;
    if (wasSelected)
        for (int i = 0; i < entryCount(); ++i)
            if (entries[size_t(i)].name == selected) selectedIndex = i;
    if (before.size() != entries.size()) return true;
    for (size_t i = 0; i < entries.size(); ++i)
        if (before[i].name != entries[i].name) return true;
    return false;
}

void dirFileList::selectIndex(int index) {
    if (indexValid(index)) selectedIndex = index;
}

int dirFileList::getSelectedIndex() const { return selectedIndex; }

std::string dirFileList::selectedPath() const { return indexValid(selectedIndex) ? entries[selectedIndex].path : std::string(); }

std::string dirFileList::selectedName() const { return indexValid(selectedIndex) ? entries[selectedIndex].name : std::string(); }

int dirFileList::entryCount() const { return static_cast<int>(entries.size()); }

std::string dirFileList::entryName(int index) const { return indexValid(index) ? entries[index].name : std::string(); }

bool dirFileList::indexValid(int index) const { return index >= 0 && index < entryCount(); }
