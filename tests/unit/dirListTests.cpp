// The image folder listing: which entries a folder yields, in which order,
// with which paths, what a failure prints, and how the selection is guarded.
// Folders are real temporary folders; no display is needed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capturedOutput.h"
#include "dirFileList.h"
#include "glTestSupport.h"
#include "ofLog.h"
#include "ofxDirList.h"
#include "tempFolder.h"

namespace fs = std::filesystem;

namespace {

// Entries are read in list order, so comparing the result with a vector checks the content and the
// order at once.
std::vector<std::string> namesOf(const dirFileList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.entryCount(); ++i) names.push_back(list.entryName(i));
    return names;
}

std::vector<std::string> pathsOf(const dirFileList& list) {
    // A path can be read here only for the selected entry, so each index is selected in turn. That
    // is done on a copy, which leaves the selection of the caller's list where it was.
    dirFileList copy = list;
    std::vector<std::string> paths;
    for (int i = 0; i < copy.entryCount(); ++i) {
        copy.selectIndex(i);
        paths.push_back(copy.selectedPath());
    }
    return paths;
}

}  // namespace

TEST(DirFileList, FoldersThatCannotBeOpenedGiveOneErrorLineAndAnEmptyList) {
    TempFolder tmp({"plain.png"});
    // Three ways to fail: a name that does not exist, the same with a trailing slash, and a
    // regular file where a folder is needed.
    const std::string cases[] = {tmp.root + "/missing", tmp.root + "/missing/", tmp.root + "/plain.png"};
    for (const std::string& folder : cases) {
        // A new capture and a new list for each case, so the one expected line cannot come from
        // the case before.
        CapturedOutput out;
        dirFileList list;
        EXPECT_EQ(list.listFolder(folder), 0) << folder;
        EXPECT_EQ(out.lines, std::vector<std::string>{"OF_ERROR: ofxDirList - error opening directory\n"}) << folder;
        EXPECT_EQ(list.entryCount(), 0) << folder;
        // The index is 0 although there is no entry 0, so an index alone does not prove that
        // something is selected. The name and path come back empty instead.
        EXPECT_EQ(list.getSelectedIndex(), 0) << folder;
        EXPECT_EQ(list.selectedPath(), "") << folder;
        EXPECT_EQ(list.selectedName(), "") << folder;
    }
}

// The last row pins the order down. "10.png" comes before "9.png" because characters are compared,
// not numbers. "_x" comes before "A.png", which holds only if letters are folded to lower case:
// '_' is 0x5F, between 'A' (0x41) and 'a' (0x61). The byte 0xC3 sorts last, so bytes count as
// unsigned.
TEST(DirFileList, ListsEveryEntryNotStartingWithADotSortedWithoutCase) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty folder", {}, {}},
        {"only dot names", {".hidden.png", ".config/", ".x"}, {}},
        {"files, a sub-folder and a hidden file",
         {"b.png", ".hidden.png", "old/", "A.jpg", "notes.txt"},
         {"A.jpg", "b.png", "notes.txt", "old"}},
        {"case folded, ties by bytes, bytes above ASCII last",
         {"Zeta", "apple", "a.png", "\xc3\xa9.png", "B.png", "A.png", "_x", "9.png", "10.png"},
         {"10.png", "9.png", "_x", "A.png", "a.png", "apple", "B.png", "Zeta", "\xc3\xa9.png"}},
    };
    for (const Case& c : cases) {
        TempFolder tmp(c.entries);
        CapturedOutput out;
        dirFileList list;
        // The folder is passed with a trailing slash, and the expected paths hold a single one, so
        // joining must not double it.
        EXPECT_EQ(list.listFolder(tmp.root + "/"), int(c.expected.size())) << c.what;
        EXPECT_EQ(namesOf(list), c.expected) << c.what;
        std::vector<std::string> expectedPaths;
        for (const std::string& name : c.expected) expectedPaths.push_back(tmp.root + "/" + name);
        EXPECT_EQ(pathsOf(list), expectedPaths) << c.what;
        EXPECT_TRUE(out.lines.empty()) << c.what << ": printed " << out.lines.size() << " lines, first: "
                                       << (out.lines.empty() ? "" : out.lines[0]);
    }
}

TEST(DirFileList, RelativeFoldersGoThroughTheDataPathWithOrWithoutTheSlash) {
    // The entries lie in data/images below the root, while the lists are asked for "images" only:
    // the "data/" in the expected paths has to be added by the listing.
    TempFolder tmp({"b.png", "old/", "a.png", ".hidden.png"}, "data/images");
    // The expected paths are relative, so the working directory must be the temporary root before
    // anything is listed.
    WorkingDirectory cwd(tmp.root);
    const std::vector<std::string> expected = {"data/images/a.png", "data/images/b.png", "data/images/old"};
    for (const char* folder : {"images/", "images"}) {
        dirFileList list;
        // A named string, so that it can be compared after the call.
        std::string argument = folder;
        EXPECT_EQ(list.listFolder(argument), 3) << folder;
        EXPECT_EQ(argument, folder) << "the caller's string was changed";
        EXPECT_EQ(pathsOf(list), expected) << folder;
        list.selectIndex(2);
        EXPECT_EQ(list.selectedName(), "old") << folder;
        EXPECT_EQ(list.selectedPath(), "data/images/old") << folder;
    }
}

TEST(DirFileList, SelectionStartsAtZeroIgnoresBadIndicesAndSurvivesRelisting) {
    TempFolder one({"only.png"}), three({"a.png", "b.png", "c.png"});

    dirFileList list;
    EXPECT_EQ(list.getSelectedIndex(), 0);
    list.listFolder(one.root);
    // With one entry only 0 is valid; 1 is the first index past the end.
    for (int bad : {1, -1, 5}) {
        list.selectIndex(bad);
        EXPECT_EQ(list.getSelectedIndex(), 0) << "index " << bad;
    }
    EXPECT_EQ(list.selectedName(), "only.png");
    EXPECT_EQ(list.selectedPath(), one.root + "/only.png");

    list.listFolder(three.root);
    // listFolder keeps the number and not the name: index 0 was "only.png" and is now "a.png".
    EXPECT_EQ(list.getSelectedIndex(), 0) << "listing changed the selection";
    list.selectIndex(2);
    EXPECT_EQ(list.selectedName(), "c.png");
    EXPECT_EQ(list.selectedPath(), three.root + "/c.png");

    // Relisting a shorter folder leaves the selection past the end.
    list.listFolder(one.root);
    // Index 2 stays although one entry is left, so the getters have to check the range on every
    // read. relistFolder, tested below, follows the name instead.
    EXPECT_EQ(list.getSelectedIndex(), 2);
    EXPECT_EQ(list.entryCount(), 1);
    EXPECT_EQ(list.selectedName(), "");
    EXPECT_EQ(list.selectedPath(), "");
    EXPECT_EQ(list.entryName(1), "");
    EXPECT_EQ(list.entryName(-1), "");
}

// A list made again from a listing of the folder as it is now, with the
// selection on the same name: moved with it, or on none when it went or
// nothing valid was selected.
TEST(DirFileList, RelistingKeepsTheSelectionOnItsNameOrOnNone) {
    struct Case {
        const char* what;
        std::vector<std::string> before, after;
        int selected;  ///< index selected before
        int expected;  ///< index selected after
        bool changed;
    };
    const Case cases[] = {
        {"a name added before it", {"b.png", "c.png"}, {"a.png", "b.png", "c.png"}, 1, 2, true},
        {"a name removed before it", {"a.png", "b.png", "c.png"}, {"b.png", "c.png"}, 2, 1, true},
        {"its own name removed", {"a.png", "b.png"}, {"b.png"}, 0, -1, true},
        {"its name renamed", {"a.png", "b.png"}, {"b.png", "z.png"}, 1, 0, true},
        {"nothing changed", {"a.png", "b.png"}, {"a.png", "b.png"}, 1, 1, false},
        {"nothing was selected in an empty folder", {}, {"a.png"}, 0, -1, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        for (const std::string& name : c.before) ASSERT_TRUE(writeFile(folder.path(name), "x"));
        dirFileList list;
        list.listFolder(folder.root);
        list.selectIndex(c.selected);
        for (const std::string& name : c.before) fs::remove(folder.path(name));
        for (const std::string& name : c.after) ASSERT_TRUE(writeFile(folder.path(name), "x"));
        dirFileList listing;
        listing.listFolder(folder.root);
        EXPECT_EQ(list.relistFrom(listing), c.changed) << c.what;
        EXPECT_EQ(namesOf(list), c.after) << c.what;
        EXPECT_EQ(list.getSelectedIndex(), c.expected) << c.what;
        EXPECT_EQ(list.selectedName(), c.expected >= 0 ? c.after[size_t(c.expected)] : std::string()) << c.what;
    }
}

TEST(OfxDirList, IndicesOutsideTheListGiveEmptyStringsAndClearEmptiesIt) {
    TempFolder tmp({"x.png", "y.png"});
    ofxDirList reader;
    ASSERT_EQ(reader.readFolder(tmp.root), 2);
    EXPECT_EQ(reader.nameAt(1), "y.png");
    EXPECT_EQ(reader.pathAt(1), tmp.root + "/y.png");
    // 2 equals the number of entries, so it is the first index past the end.
    for (int bad : {-1, 2}) {
        EXPECT_EQ(reader.nameAt(bad), "") << "index " << bad;
        EXPECT_EQ(reader.pathAt(bad), "") << "index " << bad;
    }
    reader.clear();
    // Index 0 was valid before clear, so the empty string shows that the entries are gone.
    EXPECT_EQ(reader.nameAt(0), "");
    EXPECT_EQ(reader.pathAt(0), "");
}
