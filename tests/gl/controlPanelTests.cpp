// The application's panel (testApp::buildPanel) drawn for real in its
// window: its box, the tab's box and frame, the title, the save and restore
// buttons, the lock icon in both states, the minimised box, the eight
// controls with their start values, the mouse hooks reaching it, and the
// clipping of tab content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "colourChecks.h"
#include "glTestSupport.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofxControlPanel.h"
#include "rectChecks.h"
#include "tempFolder.h"
#include "testApp.h"

namespace {

// Opaque green wherever it is drawn, to show what the clip lets through.
struct greenBlock : ofBaseDraws {
    void draw(float x, float y) override { draw(x, y, 1, 1); }
    void draw(float x, float y, float w, float h) override {
        ofPushStyle();
        ofFill();
        ofSetColor(0, 255, 0, 255);
        ofRect(x, y, w, h);
        ofPopStyle();
    }
    float getWidth() override { return 1; }
    float getHeight() override { return 1; }
};

// One opaque colour, for a picture in the images folder.
struct picture {
    const char* name;
    int width, height;
    uint8_t r, g, b;
};

// The application's panel as its set-up builds it, in a fresh working
// directory whose data/images folder holds these pictures (and no settings
// file). Window pixels: box 10..580 by 10..708 once laid out, tab 20..570
// by 50..688, lock button 541..557 by 63..79; the controls' hit areas:
// thumbnails 40..190 and 206..356 by 106..256, listers the same columns by
// 290..590, sliders 372..552 by 106..116, 150..160 and 194..204, the
// drop-down's box 372..552 by 238..253.
std::unique_ptr<testApp> buildTheApplicationsPanel(const std::vector<picture>& pictures = {}) {
    const std::string dir = makeTempDir();
    EXPECT_TRUE(std::filesystem::create_directories(dir + "/data/images"));
    for (const picture& p : pictures) {
        const Rgba colour{p.r, p.g, p.b, 255};
        EXPECT_TRUE(writePictureFile(dir + "/data/images/" + p.name, p.width, p.height, [&](int, int) { return colour; }));
    }
    WorkingDirectory inside(dir);
    auto app = std::make_unique<testApp>();
    app->buildPanel();  // lists and loads the pictures relative to the working directory
    return app;
}

void drawFrame(ofxControlPanel& panel, const std::string& png) {
    panel.update();
    beginTestFrame(127);
    panel.draw();
    saveFrame(png);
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

class ControlPanelGl : public PictureGlTest {
protected:
    void SetUp() override {
        PictureGlTest::SetUp();
        setBuiltInDefaultColors();
    }
    void TearDown() override {
        setBuiltInDefaultColors();
        PictureGlTest::TearDown();
    }
};

}  // namespace

TEST_F(ControlPanelGl, DrawsBoxTabTitleAndButtonsInTheApplicationsColours) {
    ASSERT_EQ(ofGetHeight(), testWindowHeight);
    std::unique_ptr<testApp> app = buildTheApplicationsPanel();
    ofxControlPanel& panel = app->controlPanel();
    drawFrame(panel, "/tmp/quorvane-panel.png");

    // The box is the window's height minus 40 high.
    expectRect(panel.hitRect, {10, 30, 570, 680}, "container hit area");
    expectRect(panel.boundsRect, {10, 10, 570, 13 + 680 + 5}, "container box");
    expectRect(panel.tabs[0]->hitRect, {10, 38, 550, 620}, "tab hit area");

    const Spot spots[] = {
        {"container box right of the tab", 575, 300, boxGrey, boxGrey, boxGrey},
        {"title bar", 400, 20, boxGrey, boxGrey, boxGrey},
        {"tab box below the listers", 300, 650, tabGrey, tabGrey, tabGrey},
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
    EXPECT_FALSE(brightIn(300, 640, 1, 1)) << "no frame inside the tab";

    // The title in the label colour; the button captions in white.
    EXPECT_GT(countPixels(12, 12, 70, 15, 255, 0, 128), 30) << "title \"Quorvane\"";
    EXPECT_GT(countPixels(96, 14, 34, 13, 255, 255, 255), 15) << "\"save\"";
    EXPECT_GT(countPixels(151, 14, 58, 13, 255, 255, 255), 25) << "\"restore\"";
    EXPECT_GT(countPixels(12, 51, 130, 15, 255, 0, 128), 40) << "tab title \"Shader settings\"";
}

TEST_F(ControlPanelGl, LockedTabShowsAClosedPadlockOnRed) {
    std::unique_ptr<testApp> app = buildTheApplicationsPanel();
    ofxControlPanel& panel = app->controlPanel();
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
    std::unique_ptr<testApp> app = buildTheApplicationsPanel();
    ofxControlPanel& panel = app->controlPanel();
    // Below the application's controls, green boxes too big for the tab: a
    // tall one under "Blend Chooser" (column 1, window x 206..236, from y
    // 624) and a wide one under "Blendmode" (column 2, window x 372..972, y
    // 287..307).
    greenBlock green;
    panel.setTargetColumn(1);
    ASSERT_NE(panel.addDrawableElement("", green, 30, 700), nullptr);
    panel.setTargetColumn(2);
    ASSERT_NE(panel.addDrawableElement("", green, 600, 20), nullptr);
    drawFrame(panel, "/tmp/quorvane-panel-clipped.png");

    const Spot spots[] = {
        {"wide box inside the clip", 565, 297, 0, 255, 0},
        {"wide box past the clip's right edge (box - 10)", 575, 297, boxGrey, boxGrey, boxGrey},
        {"wide box past the box", 700, 297, 127, 127, 127},
        {"tall box inside the clip", 220, 686, 0, 255, 0},
        {"tall box past the clip's bottom (box bottom - 18)", 220, 695, boxGrey, boxGrey, boxGrey},
        {"tall box below the box", 220, 714, 127, 127, 127},
    };
    expectSpots(spots);
    // The clip's edges, to the pixel.
    EXPECT_TRUE(near(readPixel(569, 297), 0, 255, 0)) << readPixel(569, 297);
    EXPECT_FALSE(near(readPixel(570, 297), 0, 255, 0)) << readPixel(570, 297);
    EXPECT_TRUE(near(readPixel(220, 689), 0, 255, 0)) << readPixel(220, 689);
    EXPECT_FALSE(near(readPixel(220, 690), 0, 255, 0)) << readPixel(220, 690);
}

TEST_F(ControlPanelGl, MinimisedBoxDrawsOnlyItsTitleBar) {
    std::unique_ptr<testApp> app = buildTheApplicationsPanel({{"a.png", 40, 20, 255, 0, 0}});
    ofxControlPanel& panel = app->controlPanel();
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
        {"where the base thumbnail was", 60, 120, 127, 127, 127},
        {"where the lock icon was", 542, 64, 127, 127, 127},
    };
    expectSpots(spots);
    EXPECT_GT(countPixels(12, 12, 70, 15, 255, 0, 128), 30) << "title still drawn";
}

// The controls' colours in the application's panel: the tab's grey under
// each control's white at alpha 10, the foreground 64 opaque.
constexpr int controlGrey = 31, foreground = 64;

TEST_F(ControlPanelGl, ShowsBothThumbnailsTheStartRowsTheSliderValuesAndNormal) {
    std::unique_ptr<testApp> app =
        buildTheApplicationsPanel({{"a.png", 40, 20, 255, 0, 0}, {"b.png", 20, 40, 0, 0, 255}});
    drawFrame(app->controlPanel(), "/tmp/quorvane-panel-controls.png");

    const Spot spots[] = {
        {"base thumbnail: the first picture, stretched", 100, 180, 255, 0, 0},
        {"base thumbnail's far corner", 188, 254, 255, 0, 0},
        {"blend thumbnail: the second picture, stretched", 280, 180, 0, 0, 255},
        {"blend thumbnail's far corner", 354, 254, 0, 0, 255},
        {"base lister: row 0 highlighted", 175, 300, foreground, foreground, foreground},
        {"base lister: row 1 not", 175, 316, controlGrey, controlGrey, controlGrey},
        {"blend lister: row 0 not", 341, 300, controlGrey, controlGrey, controlGrey},
        {"blend lister: row 1 highlighted", 341, 316, foreground, foreground, foreground},
        {"contrast 1 of 0..5: a fifth filled", 400, 111, foreground, foreground, foreground},
        {"contrast beyond the fifth", 420, 111, controlGrey, controlGrey, controlGrey},
        {"brightness 0 of -1..1: half filled", 455, 155, foreground, foreground, foreground},
        {"brightness beyond the half", 470, 155, controlGrey, controlGrey, controlGrey},
        {"blend mix 1 of 0..1: filled to the end", 545, 199, foreground, foreground, foreground},
    };
    expectSpots(spots);
    EXPECT_GT(countPixels(374, 238, 8 * 6, 15, 255, 0, 128), 20) << "\"Normal\" in the drop-down's box";
    EXPECT_EQ(countPixels(374 + 8 * 6 + 2, 238, 100, 15, 255, 0, 128), 0) << "nothing after it";
    EXPECT_GT(countPixels(65, 294, 8 * 5, 15, 255, 0, 128), 15) << "\"a.png\" in the base lister";
}

TEST_F(ControlPanelGl, MouseHooksReachTheApplicationsOwnPanel) {
    std::unique_ptr<testApp> app = buildTheApplicationsPanel();
    app->update();
    // The contrast bar: x 372..552, y 106..116.
    app->mouseDown(372 + 90, 111, 0);
    EXPECT_FLOAT_EQ(app->controlPanel().lookupFloat("SHADER_CONTRAST", 0), 2.5f);
    app->mouseDrag(372 + 180, 111, 0);
    app->mouseUp();
    app->update();
    EXPECT_FLOAT_EQ(app->parameters().contrast, 5) << "dragged to the bar's right end";
    app->mouseDown(372 + 90, 111, 2);  // another button: fine drags
    app->mouseDrag(372 + 90 - 90, 111, 2);
    app->mouseUp();
    app->update();
    EXPECT_NEAR(app->parameters().contrast, 4.95f, 1e-4) << "a fiftieth as far";
    EXPECT_EQ(app->controlPanel().tabs[0]->children[4]->labelString, "Contrast 4.95");
}
