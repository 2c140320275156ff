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

void dirFileList::selectIndex(int index) {
    if (indexValid(index)) selectedIndex = index;
}

int dirFileList::getSelectedIndex() const { return selectedIndex; }

std::string dirFileList::selectedPath() const { return indexValid(selectedIndex) ? entries[selectedIndex].path : std::string(); }

std::string dirFileList::selectedName() const { return indexValid(selectedIndex) ? entries[selectedIndex].name : std::string(); }

int dirFileList::entryCount() const { return static_cast<int>(entries.size()); }

std::string dirFileList::entryName(int index) const { return indexValid(index) ? entries[index].name : std::string(); }

bool dirFileList::indexValid(int index) const { return index >= 0 && index < entryCount(); }
