// The start-up message overlay on screen: what the box, its border, the
// dimmed window, the text and the prompt look like in the 1280 by 720 test
// window, read back pixel by pixel. How readme.txt becomes lines is tested
// without a window in the unit tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colourChecks.h"
#include "glTestSupport.h"
#include "messageOverlay.h"
#include "ofGraphics.h"
#include "overlayFromReadme.h"

namespace {

struct Box {
    int x0, y0, x1, y1;  // inclusive-exclusive
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

}  // namespace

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
