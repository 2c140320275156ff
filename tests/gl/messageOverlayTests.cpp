// The start-up message overlay: how readme.txt becomes lines, and what the
// box, its border, the dimmed window, the text and the prompt look like on
// screen in the 1280 by 720 test window, read back pixel by pixel.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "glTestSupport.h"
#include "messageOverlay.h"
#include "ofGraphics.h"

namespace fs = std::filesystem;

namespace {

// Sets up an overlay from a data/readme.txt holding `content` (no file at
// all when there is none) in a fresh working directory, then restores the
// caller's working directory.
messageOverlay overlayFrom(const std::optional<std::string>& content, bool readmeIsAFolder = false) {
    const std::string root = makeTempDir();
    fs::create_directories(root + "/data");
    if (readmeIsAFolder) fs::create_directories(root + "/data/readme.txt");
    if (content) std::ofstream(root + "/data/readme.txt", std::ios::binary) << *content;
    const std::string previous = fs::current_path().string();
    EXPECT_EQ(chdir(root.c_str()), 0);
    messageOverlay overlay;
    overlay.setup();
    EXPECT_EQ(chdir(previous.c_str()), 0);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return overlay;
}

struct Box {
    int x0, y0, x1, y1;  // inclusive-exclusive
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

bool near(int value, int expected, int tolerance = 2) { return std::abs(value - expected) <= tolerance; }
bool isGrey(const Rgba& p, int level, int tolerance = 2) {
    return near(p.r, level, tolerance) && near(p.g, level, tolerance) && near(p.b, level, tolerance);
}

}  // namespace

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
        const std::string root = makeTempDir();
        fs::create_directories(root + "/data");
        ASSERT_EQ(mkfifo((root + "/data/readme.txt").c_str(), 0600), 0);
        const std::string previous = fs::current_path().string();
        ASSERT_EQ(chdir(root.c_str()), 0);
        messageOverlay overlay;
        overlay.setup();
        ASSERT_EQ(chdir(previous.c_str()), 0);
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

class MessageOverlayGl : public GlTest {};

TEST_F(MessageOverlayGl, ATallReadmeKeepsTheBoxAndItsPromptInsideTheWindow) {
    std::string content;
    for (int i = 0; i < 100; ++i) content += "line " + std::to_string(i) + "\n";
    messageOverlay overlay = overlayFrom(content);
    overlay.dimBackground = true;
    // (56 + 2) * 12 + 2 * 10 = 716 fits 720; one line more would not.
    EXPECT_EQ(overlay.linesThatFit(720), 56u);
    EXPECT_EQ(overlay.linesThatFit(719), 56u);
    EXPECT_EQ(overlay.linesThatFit(715), 55u);
    EXPECT_EQ(overlay.linesThatFit(10), 0u);

    beginTestFrame(127);
    ofSetLineWidth(2);
    overlay.draw();
    saveFrame("/tmp/quorvane-overlay-tall.png");
    // h = 58 * 12 = 696: the box runs from y (720 - 696) / 2 - 10 = 2 to
    // 12 + 696 = 708, so both borders are on screen, and the prompt's
    // baseline is 12 + 57 * 12 = 696.
    const Rgba white{255, 255, 255, 255};
    EXPECT_EQ(readPixel(600, 2), white) << "top border";
    EXPECT_EQ(readPixel(600, 708), white) << "bottom border";
    EXPECT_TRUE(isGrey(readPixel(600, 0), 63, 1)) << "dimmed window above the box: " << readPixel(600, 0);
    int promptLit = 0;
    for (const Rgba& p : readPixels(316, 685, 8 * 34, 14)) promptLit += isGrey(p, 170, 0);
    EXPECT_GT(promptLit, 150) << "the prompt is not where it belongs";
    // The lines that do not fit are left out: no white text where the 57th
    // line would have gone, under the prompt (below line 56's descenders).
    int stray = 0;
    for (const Rgba& p : readPixels(316, 688, 8 * 34, 11)) stray += p == white;
    EXPECT_EQ(stray, 0);
}

TEST_F(MessageOverlayGl, ALineLongerThanTheBoxEndsAtItsEdge) {
    messageOverlay overlay = overlayFrom(std::string(200, 'M') + "\n");
    beginTestFrame(127);
    ofSetLineWidth(2);
    overlay.draw();
    // h = 3 * 12 = 36: the line's cells run from y 342 - 11 = 331 for 14
    // rows; the box's right border is at x 964.
    const Rgba white{255, 255, 255, 255};
    int inside = 0, beyond = 0;
    for (const Rgba& p : readPixels(900, 333, 60, 10)) inside += p == white;
    for (const Rgba& p : readPixels(966, 333, 300, 10)) beyond += p == white;
    EXPECT_GT(inside, 50) << "the text reaches the box's right part";
    EXPECT_EQ(beyond, 0) << "the text runs past the box";
}

TEST_F(MessageOverlayGl, TwoLineMessageSitsCentredInItsBoxOverTheDimmedWindow) {
    const std::string first = "Hello, quorvane!", second = "second line";
    messageOverlay overlay = overlayFrom(first + "\n" + second + "\n");
    ASSERT_EQ(overlay.lines.size(), 3u);
    overlay.dimBackground = true;

    beginTestFrame(127);
    ofSetLineWidth(2);
    ofNoFill();
    overlay.draw();
    EXPECT_FALSE(ofGetFill()) << "the overlay did not restore the drawing style";
    saveFrame("/tmp/quorvane-overlay.png");

    // h = (3 + 2) * 12 = 60; translation ((1280 - 648) / 2, (720 - 60) / 2) =
    // (316, 330); the box spans -10..648 across and -10..60 down from there.
    const int left = 306, right = 964, top = 320, bottom = 390;
    const Box inner{left + 2, top + 2, right - 2, bottom - 2};
    const Box outer{left - 3, top - 3, right + 3, bottom + 3};
    // Text cells: baseline b at 342 and 354, cells from b - 11, 14 high.
    const Box firstCells{316, 331, 316 + 8 * int(first.size()), 345};
    const Box secondCells{316, 343, 316 + 8 * int(second.size()), 357};
    const Box promptCells{316, 367, 316 + 8 * 34, 381};

    const std::vector<Rgba> frame = readPixels(0, 0, testWindowWidth, testWindowHeight);
    auto at = [&](int x, int y) { return frame[size_t(y) * testWindowWidth + x]; };
    const Rgba white{255, 255, 255, 255};
    int firstLit = 0, secondLit = 0, promptLit = 0, wrong = 0;
    for (int y = 0; y < testWindowHeight && wrong < 10; ++y)
        for (int x = 0; x < testWindowWidth && wrong < 10; ++x) {
            const Rgba p = at(x, y);
            bool ok;
            if (!outer.contains(x, y)) {
                ok = isGrey(p, 63, 1);  // black at alpha 128 over grey 127
            } else if (!inner.contains(x, y)) {
                ok = p == white || isGrey(p, 63, 1) || isGrey(p, 6);  // the border and its surroundings
            } else if (p == white && (firstCells.contains(x, y) || secondCells.contains(x, y))) {
                ok = true;
                firstCells.contains(x, y) && y < 343 ? ++firstLit : ++secondLit;
            } else if (isGrey(p, 170, 0) && promptCells.contains(x, y)) {
                ok = true;
                ++promptLit;
            } else {
                ok = isGrey(p, 6);  // black at alpha 230 over the dimmed grey
            }
            if (!ok) {
                ++wrong;
                ADD_FAILURE() << "unexpected pixel " << p << " at (" << x << ", " << y << ")";
            }
        }
    EXPECT_GT(firstLit, 40) << "first line drew almost nothing";
    EXPECT_GT(secondLit, 40) << "second line drew almost nothing";
    EXPECT_GT(promptLit, 150) << "prompt drew almost nothing";

    // The border is a white outline two pixels wide on each edge of the box.
    for (int y = top + 3; y < bottom - 3; ++y) {
        EXPECT_EQ(at(left - 1, y), white) << "left border at y " << y;
        EXPECT_EQ(at(left, y), white) << "left border at y " << y;
        EXPECT_EQ(at(right - 1, y), white) << "right border at y " << y;
        EXPECT_EQ(at(right, y), white) << "right border at y " << y;
    }
    for (int x = left + 3; x < right - 3; x += 7) {
        EXPECT_EQ(at(x, top - 1), white) << "top border at x " << x;
        EXPECT_EQ(at(x, top), white) << "top border at x " << x;
        EXPECT_EQ(at(x, bottom - 1), white) << "bottom border at x " << x;
        EXPECT_EQ(at(x, bottom), white) << "bottom border at x " << x;
    }
    // Just inside and outside the border: the box and the dimmed window.
    EXPECT_TRUE(isGrey(at(left + 2, 360), 6)) << at(left + 2, 360);
    EXPECT_TRUE(isGrey(at(left - 3, 360), 63, 1)) << at(left - 3, 360);
    EXPECT_TRUE(isGrey(at(600, bottom - 3), 6)) << at(600, bottom - 3);
    EXPECT_TRUE(isGrey(at(600, bottom + 2), 63, 1)) << at(600, bottom + 2);
}

TEST_F(MessageOverlayGl, WithoutDimmingTheWindowAroundTheBoxKeepsItsGrey) {
    messageOverlay overlay = overlayFrom("");
    ASSERT_EQ(overlay.lines.size(), 1u);
    beginTestFrame(127);
    ofSetLineWidth(2);
    overlay.draw();
    // h = 3 * 12 = 36: the box runs from y (720 - 36) / 2 - 10 = 332 to 378.
    EXPECT_TRUE(isGrey(readPixel(100, 100), 127, 0)) << readPixel(100, 100);
    EXPECT_TRUE(isGrey(readPixel(310, 340), 12)) << "box over undimmed grey: " << readPixel(310, 340);
    EXPECT_TRUE(isGrey(readPixel(310, 329), 127, 0)) << "above the box: " << readPixel(310, 329);
    EXPECT_TRUE(isGrey(readPixel(310, 381), 127, 0)) << "below the box: " << readPixel(310, 381);
    // The prompt sits one line below the single empty line: baseline 354 + 12.
    int promptLit = 0;
    for (const Rgba& p : readPixels(316, 355, 8 * 34, 14)) promptLit += isGrey(p, 170, 0);
    EXPECT_GT(promptLit, 150);
}

TEST_F(MessageOverlayGl, HiddenOverlayDrawsNothing) {
    messageOverlay overlay = overlayFrom("some text\n");
    overlay.dimBackground = true;
    overlay.hide();
    overlay.hide();
    EXPECT_TRUE(overlay.hidden);
    EXPECT_EQ(overlay.lines.size(), 2u) << "hide must not touch the lines";

    beginTestFrame(127);
    ofNoFill();
    overlay.draw();
    EXPECT_FALSE(ofGetFill()) << "a hidden overlay changed the drawing state";
    int changed = 0;
    for (const Rgba& p : readPixels(0, 0, testWindowWidth, testWindowHeight)) changed += !isGrey(p, 127, 0);
    EXPECT_EQ(changed, 0);
}
