// Each element type drawn for real, read back pixel by pixel: the slider's
// fill and outline, the drop-down closed and open, the file lister's rows
// (selected fill, last-click outline, the cut of long names, which rows a
// draw shows) and scroll handle, and a picture stretched into a drawable's
// black box. Elements are made through the container's factories with the
// application's element colours and drawn alone, with alpha blending on as
// the container draws them, over the grey 127 background; in tab
// coordinates, which are then window pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "blendModeNames.h"
#include "colourChecks.h"
#include "glTestSupport.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofxControlPanel.h"

namespace {

// A source colour at alpha a (0-255) over dst, as the blending does it.
int over(int dst, int src, int a) { return int(dst + (src - dst) * a / 255.0 + 0.5); }

// The application's element colours over the grey 127 background:
// the box fill (white at alpha 10), the foreground (64, opaque), the outline
// (white at alpha 180 normal, 255 selected) and the label (255, 0, 128).
const int boxFill = over(127, 255, 10);                // 132
const int outlineOnBox = over(boxFill, 255, 180);      // 219
const int foreground = 64;


// Pixels of the label colour in a block.
int pinkPixels(int x, int y, int w, int h) {
    int count = 0;
    for (const Rgba& p : readPixels(x, y, w, h))
        if (near(p, 255, 0, 128)) ++count;
    return count;
}

// True when a pixel of that grey lies in the block: lines are found in a
// band across them, whichever pixel row or column the rasteriser lit.
bool greyIn(int x, int y, int w, int h, int grey) {
    for (const Rgba& p : readPixels(x, y, w, h))
        if (isGrey(p, grey)) return true;
    return false;
}

// A frame line at a rectangle's edge: GL lights the pixel row or column
// just inside or just outside the edge, so the line shows either over the
// fill inside or over what lies outside.
bool frameIn(int x, int y, int w, int h, int greyInside, int greyOutside) {
    return greyIn(x, y, w, h, greyInside) || greyIn(x, y, w, h, greyOutside);
}

struct Spot {
    const char* name;
    int x, y, grey;
};

template <size_t N>
void expectGreys(const Spot (&spots)[N]) {
    for (const Spot& s : spots)
        EXPECT_TRUE(isGrey(readPixel(s.x, s.y), s.grey))
            << s.name << " at (" << s.x << ", " << s.y << "): " << readPixel(s.x, s.y) << ", want " << s.grey;
}

class PanelElementsGl : public PictureGlTest {
protected:
    ofxControlPanel panel;  // only the factories; the elements are drawn alone

    void SetUp() override {
        PictureGlTest::SetUp();
        setBuiltInDefaultColors();
        panel.setup("P", 10, 10, 570, 680);
        panel.addTab("T", 3, false);
        defaultBackground.setBothColors(255, 255, 255, 10);
        defaultLabel.setBothColors(255, 0, 128, 255);
        defaultForeground.setBothColors(64, 64, 64, 255);
    }
    void TearDown() override {
        setBuiltInDefaultColors();
        PictureGlTest::TearDown();
    }

    static void drawAlone(guiBaseObject& element, const std::string& png, bool blending = true) {
        beginTestFrame(127);
        if (blending) ofEnableAlphaBlending();
        else ofDisableAlphaBlending();
        element.render();
        saveFrame(png);
    }
};

// A folder of empty files with these names, listed into `list`.
void listFiles(dirFileList& list, const std::vector<std::string>& names) {
    const std::string folder = makeTempDir();
    for (const std::string& name : names) std::ofstream(folder + "/" + name).put('\0');
    ASSERT_EQ(list.listFolder(folder), int(names.size()));
}

std::vector<std::string> numberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "entry%02d", i);
        names.push_back(name);
    }
    return names;
}

}  // namespace

// --- Slider ---------------------------------------------------------------------

TEST_F(PanelElementsGl, SliderFillsItsValueAndFramesTheBar) {
    guiTypeSlider* slider = panel.addSliderElement("Contrast", "SHADER_CONTRAST", 2.5f, 0, 5, false);
    panel.update();
    const int x = int(slider->hitRect.x), y = int(slider->hitRect.y);  // 20, 38; bar 180 x 10
    ASSERT_EQ(x, 20);
    ASSERT_EQ(y, 38);
    drawAlone(*slider, "/tmp/quorvane-slider.png");

    const Spot spots[] = {
        {"fill, left part", x + 30, y + 5, foreground},
        {"fill's last column (half of 180)", x + 89, y + 5, foreground},
        {"bar right of the fill", x + 90, y + 5, boxFill},
        {"bar near its right end", x + 170, y + 5, boxFill},
        {"right of the bar", x + 185, y + 5, 127},
        {"below the bar", x + 100, y + 13, 127},
    };
    expectGreys(spots);
    const int outlineOnGrey = over(127, 255, 180);  // 217
    EXPECT_TRUE(frameIn(x + 120, y - 1, 1, 3, outlineOnBox, outlineOnGrey)) << "top edge of the frame";
    EXPECT_TRUE(frameIn(x + 120, y + 9, 1, 3, outlineOnBox, outlineOnGrey)) << "bottom edge";
    EXPECT_TRUE(frameIn(x + 179, y + 5, 3, 1, outlineOnBox, outlineOnGrey)) << "right edge";
    EXPECT_TRUE(frameIn(x - 1, y + 5, 3, 1, over(foreground, 255, 180), outlineOnGrey)) << "left edge";
    EXPECT_GT(pinkPixels(x, y - 18, 110, 16), 40) << "the label \"Contrast 2.50\" above the bar";

    // Pressed, only the frame changes: opaque white.
    ASSERT_TRUE(slider->mousePress(x + 90, y + 5, true));  // a relative press leaves the value
    drawAlone(*slider, "/tmp/quorvane-slider-pressed.png");
    EXPECT_TRUE(greyIn(x + 120, y - 1, 1, 3, 255)) << "frame while pressed";
    EXPECT_FALSE(greyIn(x + 120, y - 1, 1, 3, outlineOnBox)) << "frame while pressed";
    EXPECT_TRUE(isGrey(readPixel(x + 30, y + 5), foreground));
    EXPECT_TRUE(isGrey(readPixel(x + 170, y + 5), boxFill));
}

// --- Text drop-down -----------------------------------------------------------

TEST_F(PanelElementsGl, ClosedDropDownShowsTheChosenTextInOneRow) {
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 7, blendModeNames);
    panel.update();
    const int x = int(dropDown->hitRect.x), y = int(dropDown->hitRect.y);
    drawAlone(*dropDown, "/tmp/quorvane-dropdown-closed.png");

    // The backdrop and the row are both filled with the box colour.
    const int rowFill = over(boxFill, 255, 10);  // 137
    const Spot spots[] = {
        {"box right of the text", x + 150, y + 10, rowFill},
        {"corner square", x + 176, y + 3, over(rowFill, 255, 180)},
        {"below the corner square", x + 176, y + 11, rowFill},
        {"below the box", x + 100, y + 20, 127},
        {"right of the box", x + 185, y + 7, 127},
    };
    expectGreys(spots);
    const int frameInside = over(rowFill, 255, 180), frameOutside = over(127, 255, 180);
    EXPECT_TRUE(frameIn(x + 100, y - 1, 1, 3, frameInside, frameOutside)) << "frame's top edge";
    EXPECT_TRUE(frameIn(x + 100, y + 14, 1, 3, frameInside, frameOutside)) << "frame's bottom edge";
    EXPECT_GT(pinkPixels(x + 2, y, 8 * 10, 15), 30) << "\"Difference\" in the box";
    EXPECT_EQ(pinkPixels(x + 2 + 8 * 10 + 2, y, 60, 15), 0) << "nothing after the text";
    EXPECT_GT(pinkPixels(x, y - 18, 8 * 11, 16), 30) << "the label \"Blendmode 7\"";
}

TEST_F(PanelElementsGl, OpenDropDownShowsEveryRowWithTheChosenOneFilled) {
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 7, blendModeNames);
    panel.update();
    ASSERT_TRUE(dropDown->mousePress(dropDown->hitRect.x + 10, dropDown->hitRect.y + 5, false));
    dropDown->mouseRelease();
    panel.update();
    ASSERT_TRUE(dropDown->isOpen);
    const int x = int(dropDown->hitRect.x), y = int(dropDown->hitRect.y);
    drawAlone(*dropDown, "/tmp/quorvane-dropdown-open.png");

    // Still pressed-looking until it folds: frames in opaque white.
    const int rowFill = over(boxFill, 255, 10);
    const Spot spots[] = {
        {"row 0", x + 150, y + 7, rowFill},
        {"row 6", x + 150, y + 6 * 15 + 7, rowFill},
        {"row 7, the chosen one", x + 150, y + 7 * 15 + 7, foreground},
        {"row 8", x + 150, y + 8 * 15 + 7, rowFill},
        {"row 24", x + 150, y + 24 * 15 + 7, rowFill},
        {"below the last row", x + 100, y + 375 + 3, 127},
        {"corner square on row 0", x + 176, y + 3, 255},
        {"no corner square on row 1", x + 176, y + 15 + 3, rowFill},
    };
    expectGreys(spots);
    EXPECT_TRUE(greyIn(x + 150, y + 14, 1, 3, 255)) << "frame between rows 0 and 1";
    EXPECT_TRUE(greyIn(x + 150, y + 374, 1, 3, 255)) << "frame under the last row";
    for (int row : {0, 7, 24})
        EXPECT_GT(pinkPixels(x + 2, y + row * 15, 50, 15), 20) << "text of row " << row;
}

// --- File lister ----------------------------------------------------------------

TEST_F(PanelElementsGl, ListerDrawsTheSelectedFillTheLastClickOutlineAndTheHandle) {
    dirFileList list;
    listFiles(list, numberedNames(30));
    guiTypeFileLister* lister = panel.addFileListerElement("Base Chooser", list, 150, 300);
    panel.update();
    lister->selectedRow = 3;
    lister->lastClickRow = 5;
    ASSERT_EQ(lister->rowHeight, 12) << "before the first draw";
    const int x = int(lister->hitRect.x), y = int(lister->hitRect.y);
    drawAlone(*lister, "/tmp/quorvane-lister.png");

    EXPECT_EQ(lister->rowHeight, 15);
    EXPECT_EQ(lister->firstRow, 0);
    EXPECT_EQ(lister->endRow, 20) << "318 / 15 - 1 rows";
    // Row r's band starts 4 + 15 r below the hit area; the list area 25 right.
    const int row3 = y + 4 + 3 * 15, row5 = y + 4 + 5 * 15;
    const Spot spots[] = {
        {"selected row, left end of the list area", x + 25, row3 + 7, foreground},
        {"selected row, right end (125 - 5 wide)", x + 144, row3 + 7, foreground},
        {"right of the selected fill", x + 146, row3 + 7, boxFill},
        {"between the bar and the list area", x + 24, row3 + 7, boxFill},
        {"inside the last-click outline", x + 120, row5 + 7, boxFill},
        {"scroll handle at the top", x + 10, y + 2, foreground},
        {"scroll track below the handle", x + 10, y + 10, boxFill},
        {"label band", x + 140, y - 10, boxFill},
        {"outside the element", x + 155, y + 100, 127},
    };
    expectGreys(spots);
    EXPECT_TRUE(greyIn(x + 120, row5 - 1, 1, 3, outlineOnBox)) << "last-click outline, top";
    EXPECT_TRUE(greyIn(x + 120, row5 + 14, 1, 3, outlineOnBox)) << "last-click outline, bottom";
    EXPECT_TRUE(greyIn(x + 146, row5 + 7, 4, 1, outlineOnBox)) << "last-click outline, right (125 - 2 wide)";
    EXPECT_TRUE(greyIn(x + 19, y + 100, 3, 1, outlineOnBox)) << "scroll track's right edge";
    EXPECT_TRUE(greyIn(x + 149, y + 100, 3, 1, outlineOnBox)) << "element frame's right edge";
    EXPECT_GT(pinkPixels(x + 25, y + 4 + 19 * 15, 60, 12), 20) << "row 19's name, the last shown";
    EXPECT_GT(pinkPixels(x, y - 18, 100, 16), 40) << "label \"Base Chooser\"";

    // Halfway down: rows 14 to 29, the handle in the middle of the track.
    lister->scrollPosition = 0.5f;
    drawAlone(*lister, "/tmp/quorvane-lister-scrolled.png");
    EXPECT_EQ(lister->firstRow, 14);
    EXPECT_EQ(lister->endRow, 30);
    EXPECT_TRUE(isGrey(readPixel(x + 10, y + 150), foreground)) << "handle at (300 - 5) / 2";
    EXPECT_TRUE(isGrey(readPixel(x + 10, y + 2), boxFill)) << "no handle at the top";
    EXPECT_GT(pinkPixels(x + 25, y + 4 + 15 * 15, 60, 12), 20) << "row 29's name";
    EXPECT_EQ(pinkPixels(x + 25, y + 4 + 16 * 15 + 2, 120, 300 - (4 + 16 * 15 + 2)), 0) << "nothing below row 29";

    lister->scrollPosition = 1;
    drawAlone(*lister, "/tmp/quorvane-lister-end.png");
    EXPECT_EQ(lister->firstRow, 29);
    EXPECT_EQ(lister->endRow, 30);
    EXPECT_TRUE(isGrey(readPixel(x + 10, y + 297), foreground)) << "handle at the bottom";
}

TEST_F(PanelElementsGl, ListerCutsNamesToTheFifteenCharactersThatFit) {
    // 125 / 7.995 = 15.6: fifteen characters whole, a sixteenth cut.
    dirFileList list;
    const std::string sixteen(16, 'M'), fifteen(15, 'W'), five = "short";
    listFiles(list, {sixteen, fifteen, five});
    guiTypeFileLister* lister = panel.addFileListerElement("L", list, 150, 300);
    panel.update();
    const int listX = int(lister->hitRect.x) + 25, y = int(lister->hitRect.y);
    drawAlone(*lister, "/tmp/quorvane-lister-names.png");
    ASSERT_EQ(lister->endRow, 3);
    struct Case {
        const std::string& name;
        bool fifteenth, sixteenth;
    } cases[] = {{sixteen, true, false}, {fifteen, true, false}, {five, false, false}};
    for (const Case& c : cases) {
        int row = 0;
        while (row < 3 && list.entryName(row) != c.name) ++row;
        const int top = y + 4 + row * 15;
        EXPECT_EQ(pinkPixels(listX + 14 * 8, top, 8, 15) > 0, c.fifteenth) << c.name << ": 15th character";
        EXPECT_EQ(pinkPixels(listX + 15 * 8, top, 8, 15) > 0, c.sixteenth) << c.name << ": 16th character";
    }
}

// --- Drawable -------------------------------------------------------------------

TEST_F(PanelElementsGl, DrawableStretchesThePictureOverItsBlackBox) {
    // 600 x 300: red, green / blue, transparent white quadrants.
    const int w = 600, h = 300;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            uint8_t* p = &pixels[(size_t(py) * w + px) * 4];
            const bool right = px >= w / 2, bottom = py >= h / 2;
            const uint8_t rgba[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
            const uint8_t* c = rgba[(bottom ? 2 : 0) + (right ? 1 : 0)];
            for (int i = 0; i < 4; ++i) p[i] = c[i];
        }
    const std::string png = makeTempDir() + "/quadrants.png";
    ASSERT_TRUE(writeImageFile(png, pixels, w, h, 4));
    ofImage image;
    ASSERT_TRUE(image.load(png));
    ASSERT_EQ(image.getChannels(), 4);

    guiTypeDrawable* drawable = panel.addDrawableElement("Base Texture", image, 150, 150);
    panel.update();
    const int x = int(drawable->hitRect.x), y = int(drawable->hitRect.y);
    ASSERT_FLOAT_EQ(drawable->hitRect.width, 150);
    // Blending off beforehand: the drawable turns it on itself.
    drawAlone(*drawable, "/tmp/quorvane-drawable.png", false);

    // Each quadrant 75 x 75: the width scaled by a quarter, the height by a half.
    struct Case {
        const char* name;
        int dx, dy, r, g, b;
    } cases[] = {
        {"red, top left", 37, 37, 255, 0, 0},
        {"red up to the middle", 72, 72, 255, 0, 0},
        {"green, top right", 112, 37, 0, 255, 0},
        {"green from the middle", 78, 2, 0, 255, 0},
        {"blue, bottom left", 37, 112, 0, 0, 255},
        {"blue to the bottom", 2, 147, 0, 0, 255},
        {"black box through the transparent quadrant", 112, 112, 0, 0, 0},
        {"black box in the far corner", 148, 148, 0, 0, 0},
        {"right of the box", 153, 37, 127, 127, 127},
        {"below the box", 37, 153, 127, 127, 127},
    };
    for (const Case& c : cases) {
        const Rgba p = readPixel(x + c.dx, y + c.dy);
        EXPECT_TRUE(near(p, c.r, c.g, c.b, 3)) << c.name << ": " << p;
    }
    EXPECT_GT(pinkPixels(x, y - 18, 100, 16), 40) << "label \"Base Texture\"";
    EXPECT_TRUE(drawable->xmlName.empty());
}
