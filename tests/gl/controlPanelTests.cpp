// The container drawn for real with the application's colours: its box, the
// tab's box and frame, the title, the save and restore buttons, the lock
// icon in both states, the clipping of tab content, and the minimised box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "glTestSupport.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofxControlPanel.h"

namespace {

// A block of opaque green over its hit area.
struct swatchElement : guiBaseObject {
    void render() override {
        ofPushStyle();
        ofFill();
        ofSetColor(0, 255, 0, 255);
        ofRect(hitRect.x, hitRect.y, hitRect.width, hitRect.height);
        ofPopStyle();
    }
};

struct swatchPanel : ofxControlPanel {
    swatchElement* addSwatch(int column, float width, float height) {
        setTargetColumn(column);
        return makeElement<swatchElement>(false, [&](swatchElement& swatch) {
            swatch.setShowLabel(false);
            swatch.setSize(width, height);
        });
    }
};

// The application's panel: its colour changes around setup and addTab, the
// box at (10, 10), 570 wide and the window height minus 40 high, one tab of
// three columns. Window pixels: box 10..580 by 10..708 once laid out, tab
// 20..570 by 50..688, lock button 541..557 by 63..79.
void buildLikeTheApplication(swatchPanel& panel) {
    defaultBackground.setBothColors(0, 0, 0, 200);
    defaultLabel.setBothColors(255, 0, 128, 255);
    defaultForeground.setBothColors(64, 64, 64, 255);
    panel.setup("Quorvane", 10, 10, 570, float(ofGetHeight() - 40));
    defaultBackground.setBothColors(0, 0, 0, 50);
    panel.addTab("Shader settings", 3, false);
    defaultBackground.setBothColors(255, 255, 255, 10);
    panel.setTargetTab(0);
    panel.setTargetColumn(0);
}

void drawFrame(swatchPanel& panel, const std::string& png) {
    panel.update();
    beginTestFrame(127);
    panel.draw();
    saveFrame(png);
}

bool near(const Rgba& p, int r, int g, int b, int tolerance = 2) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

int countPixels(int x, int y, int w, int h, int r, int g, int b) {
    int count = 0;
    for (const Rgba& p : readPixels(x, y, w, h))
        if (near(p, r, g, b, 1)) ++count;
    return count;
}

// A pixel that should show one colour, named for the failure message.
struct Spot {
    const char* name;
    int x, y, r, g, b;
};

template <size_t N>
void expectSpots(const Spot (&spots)[N]) {
    for (const Spot& s : spots)
        EXPECT_TRUE(near(readPixel(s.x, s.y), s.r, s.g, s.b)) << s.name << " at (" << s.x << ", " << s.y
                                                              << "): " << readPixel(s.x, s.y);
}

// Grey 127 under the container's black at alpha 200, and that under the
// tab's black at alpha 50.
constexpr int boxGrey = 27, tabGrey = 22;

class ControlPanelGl : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        setBuiltInDefaultColors();
        ofxControlPanel::headerHeight = 20;
    }
    void TearDown() override { setBuiltInDefaultColors(); }
};

}  // namespace

TEST_F(ControlPanelGl, DrawsBoxTabTitleAndButtonsInTheApplicationsColours) {
    ASSERT_EQ(ofGetHeight(), testWindowHeight);
    swatchPanel panel;
    buildLikeTheApplication(panel);
    drawFrame(panel, "/tmp/quorvane-panel.png");

    const Spot spots[] = {
        {"container box right of the tab", 575, 300, boxGrey, boxGrey, boxGrey},
        {"title bar", 400, 20, boxGrey, boxGrey, boxGrey},
        {"tab box", 300, 400, tabGrey, tabGrey, tabGrey},
        {"window right of the box", 600, 300, 127, 127, 127},
        {"window below the box", 300, 714, 127, 127, 127},
        {"save button beside its text", 131, 20, 64, 64, 64},
        {"restore button beside its text", 210, 20, 64, 64, 64},
        {"selected tab box", 32, 45, 64, 64, 64},
        {"unlocked icon square", 542, 64, 0, 0, 0},
        {"unlocked icon padlock body", 549, 74, 255, 255, 255},
        {"unlocked icon shackle cut open", 545, 70, 0, 0, 0},
        {"unlocked icon shackle top", 549, 66, 255, 255, 255},
    };
    expectSpots(spots);

    // Frames: the tab's outline (white at alpha 180) along its left edge,
    // the container's along its right edge.
    auto brightIn = [](int x, int y, int w, int h) {
        for (const Rgba& p : readPixels(x, y, w, h))
            if (p.r > 150 && p.g > 150 && p.b > 150) return true;
        return false;
    };
    EXPECT_TRUE(brightIn(18, 400, 5, 1)) << "tab frame";
    EXPECT_TRUE(brightIn(577, 400, 6, 1)) << "container frame";
    EXPECT_TRUE(brightIn(300, 28, 1, 5)) << "title bar line";
    EXPECT_FALSE(brightIn(300, 100, 1, 1)) << "no frame inside the tab";

    // The title in the label colour; the button captions in white.
    EXPECT_GT(countPixels(12, 12, 70, 15, 255, 0, 128), 30) << "title \"Quorvane\"";
    EXPECT_GT(countPixels(96, 14, 34, 13, 255, 255, 255), 15) << "\"save\"";
    EXPECT_GT(countPixels(151, 14, 58, 13, 255, 255, 255), 25) << "\"restore\"";
    EXPECT_GT(countPixels(12, 51, 130, 15, 255, 0, 128), 40) << "tab title \"Shader settings\"";
}

TEST_F(ControlPanelGl, LockedTabShowsAClosedPadlockOnRed) {
    swatchPanel panel;
    buildLikeTheApplication(panel);
    panel.update();
    // A press strictly inside the lock button, below the tab's title band.
    ASSERT_TRUE(panel.mousePressed(549, 72, 0));
    panel.mouseReleased();
    ASSERT_TRUE(panel.tabs[0]->isLocked());
    drawFrame(panel, "/tmp/quorvane-panel-locked.png");

    const Spot spots[] = {
        {"square", 542, 64, 200, 0, 0},
        {"square's far corner", 555, 77, 200, 0, 0},
        {"padlock body", 549, 74, 255, 255, 255},
        {"closed shackle's left side", 545, 70, 255, 255, 255},
        {"inside the shackle", 549, 70, 200, 0, 0},
    };
    expectSpots(spots);
}

TEST_F(ControlPanelGl, TabContentIsClippedToTheBox) {
    swatchPanel panel;
    buildLikeTheApplication(panel);
    // In tab coordinates, both at y 20 (window y 88): a tall one in column 1
    // (window x 106..136) and a wide one in column 2 (window x 152..752).
    ASSERT_NE(panel.addSwatch(1, 30, 700), nullptr);
    ASSERT_NE(panel.addSwatch(2, 600, 20), nullptr);
    drawFrame(panel, "/tmp/quorvane-panel-clipped.png");

    const Spot spots[] = {
        {"wide swatch inside the clip", 565, 98, 0, 255, 0},
        {"wide swatch past the clip's right edge (box - 10)", 575, 98, boxGrey, boxGrey, boxGrey},
        {"wide swatch past the box", 700, 98, 127, 127, 127},
        {"tall swatch inside the clip", 120, 686, 0, 255, 0},
        {"tall swatch past the clip's bottom (box bottom - 18)", 120, 695, boxGrey, boxGrey, boxGrey},
        {"tall swatch below the box", 120, 714, 127, 127, 127},
    };
    expectSpots(spots);
    // The clip's edges, to the pixel.
    EXPECT_TRUE(near(readPixel(569, 98), 0, 255, 0)) << readPixel(569, 98);
    EXPECT_FALSE(near(readPixel(570, 98), 0, 255, 0)) << readPixel(570, 98);
    EXPECT_TRUE(near(readPixel(120, 689), 0, 255, 0)) << readPixel(120, 689);
    EXPECT_FALSE(near(readPixel(120, 690), 0, 255, 0)) << readPixel(120, 690);
}

TEST_F(ControlPanelGl, MinimisedBoxDrawsOnlyItsTitleBar) {
    swatchPanel panel;
    buildLikeTheApplication(panel);
    panel.addSwatch(0, 100, 100);
    panel.update();
    ASSERT_TRUE(panel.mousePressed(566, 18, 0));
    panel.mouseReleased();
    ASSERT_TRUE(panel.minimized);
    drawFrame(panel, "/tmp/quorvane-panel-minimized.png");

    const Spot spots[] = {
        {"title bar", 400, 20, boxGrey, boxGrey, boxGrey},
        {"save button", 131, 20, 64, 64, 64},
        {"below the title bar", 400, 40, 127, 127, 127},
        {"where the tab box was", 32, 45, 127, 127, 127},
        {"where the swatch was", 60, 120, 127, 127, 127},
        {"where the lock icon was", 542, 64, 127, 127, 127},
    };
    expectSpots(spots);
    EXPECT_GT(countPixels(12, 12, 70, 15, 255, 0, 128), 30) << "title still drawn";
}
