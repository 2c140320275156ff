// What a drop's URIs ask of the viewer: its local files in order, a folder
// when the first names one, the first URI that is no local file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "droppedFiles.h"
#include "tempFolder.h"

TEST(DroppedFiles, FilesInOrderAFolderFirstAndTheFirstForeignUri) {
    const std::string dir = makeTempDir();
    std::filesystem::create_directory(dir + "/sub");
    std::ofstream(dir + "/a b.png") << "x";
    const std::string a = "file://" + dir + "/a%20b.png", sub = "file://" + dir + "/sub";
    struct Case {
        std::vector<std::string> uris;
        std::vector<std::string> files;
        std::string folder, refused;
    };
    const Case cases[] = {
        {{a, "file:///nowhere/c.png"}, {dir + "/a b.png", "/nowhere/c.png"}, "", ""},
        {{sub, a}, {}, dir + "/sub", ""},
        {{a, sub}, {dir + "/a b.png"}, "", ""},  // a folder after a file is not a folder drop
        {{"http://example.org/x.png", a, "ftp://h/y"}, {dir + "/a b.png"}, "", "http://example.org/x.png"},
        {{"file://elsewhere.example/a.png"}, {}, "", "file://elsewhere.example/a.png"},
        {{}, {}, "", ""},
    };
    for (const Case& c : cases) {
        const droppedFiles d = readDroppedUris(c.uris);
        EXPECT_EQ(d.files, c.files) << testing::PrintToString(c.uris);
        EXPECT_EQ(d.folder, c.folder) << testing::PrintToString(c.uris);
        EXPECT_EQ(d.refused, c.refused) << testing::PrintToString(c.uris);
    }
}
