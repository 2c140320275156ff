// How the start-up message overlay reads data/readme.txt: one line per line
// feed, nothing from a file it cannot read (a pipe must not stall it), and
// only as much as its box can show. No window: reading draws nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "messageOverlay.h"
#include "overlayFromReadme.h"
#include "tempFolder.h"

TEST(MessageOverlayReading, OneLinePerLineFeedPlusTheEmptyLastRead) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"two lines ending with a line feed", "first\nsecond\n", {"first", "second", ""}},
        {"two lines without the last line feed", "first\nsecond", {"first", "second", ""}},
        {"carriage return before each line feed", "first\r\nsecond\r\n", {"first", "second", ""}},
        {"carriage return elsewhere kept", "a\rb\n", {"a\rb", ""}},
        {"empty file", "", {""}},
        {"blank lines and tabs kept", "\n\tx\n\n", {"", "\tx", "", ""}},
    };
    for (const Case& c : cases) {
        messageOverlay overlay = overlayFrom(c.content);
        EXPECT_EQ(overlay.lines, c.lines) << c.what;
        EXPECT_FALSE(overlay.hidden) << c.what;
    }
}

TEST(MessageOverlayReading, NoReadableFileLeavesItHiddenAndEmpty) {
    struct Case {
        const char* what;
        bool folder;
    } cases[] = {{"missing readme.txt", false}, {"readme.txt is a folder", true}};
    // A named pipe nobody writes to: a plain open would wait for ever.
    {
        TempFolder root({}, "data");
        ASSERT_EQ(mkfifo(root.path("data/readme.txt").c_str(), 0600), 0);
        messageOverlay overlay;
        {
            WorkingDirectory inRoot(root.root);
            ASSERT_TRUE(inRoot.entered());
            overlay.setup();
        }
        EXPECT_TRUE(overlay.lines.empty()) << "readme.txt is a named pipe";
        EXPECT_TRUE(overlay.hidden) << "readme.txt is a named pipe";
    }
    for (const Case& c : cases) {
        messageOverlay overlay = overlayFrom(std::nullopt, c.folder);
        EXPECT_TRUE(overlay.lines.empty()) << c.what;
        EXPECT_TRUE(overlay.hidden) << c.what;
    }
}

TEST(MessageOverlayReading, OnlyWhatTheBoxCanShowIsRead) {
    // One 10 MB line keeps its first 81 characters (the box's width).
    messageOverlay wide = overlayFrom(std::string(10 * 1024 * 1024, 'w'));
    ASSERT_EQ(wide.lines.size(), 1u);
    EXPECT_EQ(wide.lines[0], std::string(81, 'w'));

    // A long line is cut after 81 drawn characters; bytes the font skips
    // (a tab) do not count, since they take no room in the box.
    const std::string drawn82 = "\t" + std::string(82, 'a');
    messageOverlay cut = overlayFrom(drawn82 + "\nshort\n");
    ASSERT_EQ(cut.lines.size(), 3u);
    EXPECT_EQ(cut.lines[0], "\t" + std::string(81, 'a'));
    EXPECT_EQ(cut.lines[1], "short");

    // 126 000 lines: only the first few hundred are kept.
    std::string many;
    for (int i = 0; i < 126000; ++i) many += "line " + std::to_string(i) + "\n";
    messageOverlay tall = overlayFrom(many);
    EXPECT_EQ(tall.lines.size(), messageOverlay::maxLines);
    EXPECT_EQ(tall.lines.front(), "line 0");
    EXPECT_FALSE(tall.hidden);
}
