// dirFileList: the file list model behind an image slot. It lists one folder
// through its own ofxDirList into name/path entries and keeps the index of
// the selected entry, which the file lister element changes on a pick.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ofxDirList.h"

/// One listed folder entry.
struct fileEntry {
    std::string name;
    std::string path;
};

class dirFileList {
public:
    /// Lists `folder` (see ofxDirList::readFolder) into the entries, replacing
    /// what was there, and returns the number of entries. The selected index
    /// is left as it is, so it may now point past the end.
    int listFolder(const std::string& folder);

    /// Makes the entries exactly `paths`, in their order, each named by its
    /// last part; the selected index is left as it is (see listFolder).
    int listFiles(const std::vector<std::string>& paths);

    /// Takes the entries of `listing`, a list of the same folder made just
    /// before (so that two lists of one folder read it once), and keeps the
    /// selection on the entry of the same name: at its new index, or on none
    /// (-1, so that selectedPath and selectedName give "") when that name is
    /// gone or no entry was selected. True when the names listed changed.
    bool relistFrom(const dirFileList& listing);

    /// Selects `index` when 0 <= index < entryCount(); otherwise nothing
    /// changes and nothing is reported.
    void selectIndex(int index);

    /// The selected index: 0 on a new list, changed only by selectIndex and
    /// relistFrom.
    int getSelectedIndex() const;

    /// Path of the selected entry, or "" when the selected index is no
    /// valid entry (an empty list, or a list shorter than the selection).
    std::string selectedPath() const;

    /// Name of the selected entry under the same rule as selectedPath.
    std::string selectedName() const;

    /// Number of entries.
    int entryCount() const;

    /// Name of entry `index`; "" for an index outside 0 to count-1.
    std::string entryName(int index) const;
    /// Path of entry `index` under the same rule.
    std::string entryPath(int index) const;

private:
    bool indexValid(int index) const;

    ofxDirList reader;
    int selectedIndex = 0;
    /// Shared, never changed once made: a list made again from another
    /// list of the same folder (relistFrom) takes its entries without a copy
    /// of thousands of names.
    std::shared_ptr<const std::vector<fileEntry>> entries = std::make_shared<const std::vector<fileEntry>>();
};
