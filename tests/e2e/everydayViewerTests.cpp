// The viewer for everyday use, end to end: large pictures shown whole, zoom
// and pan with keys, the wheel and a drag, each key of the key table, the
// wheel over a file list, failures told in the window and on standard
// error, and a panel that stays within reach. The real binary on a private
// virtual display, real X input, screenshots checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "magickReference.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace fs = std::filesystem;

namespace {

/// The picture area, right of the panel to the window's edges.
constexpr int areaW = 1280 - baseX, areaH = 720 - baseY;
/// The status strip and the information line: 18 pixels at the area's
/// bottom, black at alpha 180 over what lies below.
constexpr int stripTop = 720 - 18;
/// Grey 127 under the strip's black.
constexpr int stripGrey = 37;

// The large picture: 6000 x 4000, red rising across and green down, so a
// pixel's colour tells where in the picture it lies; its bottom-right corner
// holds one-pixel black and white columns, which a shrink that aliases shows
// as stripes instead of grey.
constexpr int bigW = 6000, bigH = 4000;
constexpr int stripesX = 4500, stripesY = 3000;
Rgba bigPixel(int x, int y) {
    if (x >= stripesX && y >= stripesY) {
        const uint8_t v = (x % 2) ? 255 : 0;
        return Rgba{v, v, v, 255};
    }
    return Rgba{uint8_t(x * 255 / (bigW - 1)), uint8_t(y * 255 / (bigH - 1)), 60, 255};
}

class EverydayViewer : public ViewerTest {
protected:
    EverydayViewer() { settleMs = 250; }

    /// Only the shaders and the readme of the bundled data, the test's own
    /// pictures, and the viewer started with the start-up message hidden.
    void prepare() { ASSERT_NO_FATAL_FAILURE(copyData(false)); }
    void start() {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
    }
    void solid(const std::string& name, int w, int h, Rgba colour) {
        writePicture(name, w, h, [=](int, int) { return colour; });
    }
    /// One notch of the wheel (X buttons 4 up, 5 down) at (x, y).
    void wheel(int x, int y, bool up) {
        move(x, y);
        pauseMs(60);
        display.xdotool(std::string("click ") + (up ? "4" : "5"));
        pauseMs(settleMs);
    }
    /// The screen's part over the picture area, as the last grab took it.
    std::vector<Rgba> areaPixels() const {
        std::vector<Rgba> out;
        for (int y = baseY; y < 720; ++y)
            for (int x = baseX; x < 1280; ++x) out.push_back(at(x, y));
        return out;
    }
    /// The pixel's picture position as the big picture's colours say.
    static int pictureXOf(const Rgba& p) { return p.r * (bigW - 1) / 255; }
    static int pictureYOf(const Rgba& p) { return p.g * (bigH - 1) / 255; }
    /// Whether the strip (or the information line) lies over the area's
    /// bottom: its dark grey where no glyph is, and some light glyph pixels.
    bool stripShows(int lightR = 200) const {
        int dark = 0, light = 0;
        for (int y = stripTop; y < 720; ++y)
            for (int x = baseX; x < 1280; ++x) {
                const Rgba p = at(x, y);
                if (isGrey(p, stripGrey, 3)) ++dark;
                if (p.r >= lightR) ++light;
            }
        return dark > areaW * 18 / 2 && light > 30;
    }
    bool rowFilled(int listX, int row) const {
        return isGrey(at(listX + 25 + 100, listY + 11 + rowH * row), foregroundGrey, 3);
    }
};

}  // namespace

// --- A large picture ------------------------------------------------------------------

// Shown whole at start: within 16 of ImageMagick's own shrink of it in every
// channel for 99 % of the pixels and within 3 on average (the stripes come
// out grey, as they do there), instead of its top-left corner at full size.
// Then zoomed, panned and brought back.
TEST_F(EverydayViewer, ALargePictureShowsWholeZoomsWithKeysAndTheWheelPansByADragAndFitsAgain) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    // A JPEG, as from a camera (and the quickest of the large pictures to decode).
    writePicture("big.jpg", bigW, bigH, bigPixel);
    ASSERT_NO_FATAL_FAILURE(start());
    const int fitW = 630, fitH = 420;  // 6000 x 4000 at 630 / 6000
    // Its first look (decoded at an eighth) may show first: the whole
    // picture is in once the viewer rests.
    ASSERT_TRUE(settle());
    grab("fit", [&] { return !isGrey(at(baseX + fitW - 2, baseY + fitH - 2), backgroundGrey, 0); });

    const std::string shrunk = workDir + "/shrunk.png";
    ASSERT_TRUE(magickConvert({workDir + "/data/images/big.jpg", "-resize", "630x420!", shrunk}));
    const RgbaPicture want = readPictureFile(shrunk);
    ASSERT_EQ(want.width, fitW);
    long total = 0;
    int over = 0, worst = 0;
    for (int y = 0; y < fitH; ++y)
        for (int x = 0; x < fitW; ++x) {
            const Rgba w = want.at(x, y), g = at(baseX + x, baseY + y);
            const int d = std::max({std::abs(w.r - g.r), std::abs(w.g - g.g), std::abs(w.b - g.b)});
            total += d;
            worst = std::max(worst, d);
            if (d > 16) ++over;
        }
    const double mean = double(total) / (fitW * fitH);
    RecordProperty("fitMeanDifference", std::to_string(mean));
    RecordProperty("fitWorstDifference", std::to_string(worst));
    EXPECT_LT(over, fitW * fitH / 100) << "worst " << worst;
    EXPECT_LT(mean, 3.0);
    // The stripes' corner is an even grey: no aliasing.
    for (int x = 560; x < 620; x += 7) EXPECT_TRUE(isGrey(at(baseX + x, baseY + 400), 127, 14)) << describe(at(baseX + x, baseY + 400));
    // Below the shrunk picture the window's grey.
    EXPECT_TRUE(isGrey(at(baseX + 100, baseY + fitH + 5), backgroundGrey, 0));
    const std::vector<Rgba> fitted = areaPixels();

    // "+" zooms by the square root of 2 around the middle of what shows:
    // across, the middle column stays; down, the picture (594 rows now)
    // still fits and so stays at the area's top.
    const Rgba middle = at(baseX + fitW / 2, baseY + fitH / 2);
    key("plus");
    grab("plus", [&] { return !isGrey(at(baseX + 100, baseY + fitH + 100), backgroundGrey, 0); });
    EXPECT_NEAR(at(baseX + fitW / 2, baseY + fitH / 2).r, middle.r, 3) << describe(at(baseX + fitW / 2, baseY + fitH / 2));
    EXPECT_LT(at(baseX + 300, baseY + 1).g, 3) << "row 0 at the top";
    // 594 rows high now; the left edge shows picture column ~ 3000 - 315 / 0.1485.
    EXPECT_FALSE(isGrey(at(baseX + 100, baseY + 590), backgroundGrey, 0));
    EXPECT_TRUE(isGrey(at(baseX + 100, baseY + 600), backgroundGrey, 0));
    EXPECT_NEAR(pictureXOf(at(baseX + 1, baseY + 200)), 3000 - 315 / 0.1485, 60);

    // The wheel zooms around the pointer: the picture point under it stays.
    const int px = 800, py = 200;
    const Rgba underPointer = at(px, py);
    wheel(px, py, true);
    grab("wheel", [&] { return !isGrey(at(baseX + 100, baseY + 700), backgroundGrey, 0); });
    EXPECT_TRUE(near(at(px, py), underPointer, 8)) << describe(at(px, py)) << " was " << describe(underPointer);
    // Twice the fit now (0.21), read from the colours 200 pixels apart.
    const int across = pictureXOf(at(px + 200, py)) - pictureXOf(at(px, py));
    EXPECT_NEAR(across, 200 / 0.21, 60);

    // A drag on the picture moves it with the pointer.
    const Rgba before = at(1000, 400);
    drag(1000, 400, 900, 450);
    grab("panned", [&] { return near(at(900, 450), before, 8); });
    EXPECT_TRUE(near(at(900, 450), before, 8)) << describe(at(900, 450)) << " wanted " << describe(before);

    // "1": actual size, one picture column a screen column.
    key("1");
    grab("actual", [&] { return std::abs(pictureXOf(at(1100, 300)) - pictureXOf(at(900, 300)) - 200) < 40; });
    EXPECT_NEAR(pictureXOf(at(1100, 300)) - pictureXOf(at(900, 300)), 200, 40);

    // "0" and "f": the whole picture again, pixel for pixel as at start.
    key("0");
    grab("fit-again", [&] { return areaPixels() == fitted; });
    EXPECT_TRUE(areaPixels() == fitted);
    key("minus");  // no smaller than the fit
    key("plus");
    key("f");
    grab("fit-by-f", [&] { return areaPixels() == fitted; });
    EXPECT_TRUE(areaPixels() == fitted);
    quit();
}

// A picture that fits is drawn as it always was: at its own size at
// (650, 10), every pixel its own, the window grey around it; zooming in and
// back leaves exactly that again.
TEST_F(EverydayViewer, APictureThatFitsIsDrawnOneToOneAndComesBackExactlyAfterAZoom) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    writePicture("small.png", 320, 200, [](int x, int y) { return Rgba{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255}; });
    ASSERT_NO_FATAL_FAILURE(start());
    auto exact = [&] {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (!(at(baseX + x, baseY + y) == Rgba{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255})) return false;
        return isGrey(at(baseX + 320, baseY + 5), backgroundGrey, 0) && isGrey(at(baseX + 5, baseY + 200), backgroundGrey, 0) &&
               isGrey(at(1270, 710), backgroundGrey, 0);
    };
    grab("one-to-one", exact);
    EXPECT_TRUE(exact());
    key("plus");
    grab("zoomed", [&] { return !isGrey(at(baseX + 400, baseY + 250), backgroundGrey, 0); });
    EXPECT_FALSE(isGrey(at(baseX + 400, baseY + 250), backgroundGrey, 0));
    key("0");
    grab("one-to-one-again", exact);
    EXPECT_TRUE(exact());
    quit();
}

// --- The keys -----------------------------------------------------------------------

TEST_F(EverydayViewer, EachKeyOfTheTableDoesItsPart) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    const Rgba colourA{200, 50, 100, 255}, colourB{100, 150, 100, 255}, colourC{20, 220, 240, 255};
    solid("a.png", 100, 100, colourA);
    solid("b.png", 200, 50, colourB);
    solid("c.png", 50, 200, colourC);
    ASSERT_NO_FATAL_FAILURE(start());
    // At start: base a (100 x 100) showing blend b ("Normal").
    grab("start", [&] { return near(at(baseX + 50, baseY + 50), colourB); });
    EXPECT_TRUE(rowFilled(baseListX, 0));
    EXPECT_TRUE(rowFilled(blendListX, 1));

    // Right and Left: the next and previous base, as a double click picks it.
    key("Right");
    grab("right", [&] { return near(at(baseX + 150, baseY + 20), colourB); });
    EXPECT_TRUE(near(at(baseX + 150, baseY + 20), colourB)) << describe(at(baseX + 150, baseY + 20));
    EXPECT_TRUE(isGrey(at(baseX + 20, baseY + 80), backgroundGrey, 0));
    EXPECT_TRUE(rowFilled(baseListX, 1));
    EXPECT_FALSE(rowFilled(baseListX, 0));
    key("Left");
    grab("left", [&] { return isGrey(at(baseX + 150, baseY + 20), backgroundGrey, 0); });
    EXPECT_TRUE(near(at(baseX + 20, baseY + 80), colourB));
    EXPECT_TRUE(rowFilled(baseListX, 0));
    key("Left");  // round the start to the last, c
    grab("left-round", [&] { return rowFilled(baseListX, 2); });
    EXPECT_TRUE(rowFilled(baseListX, 2));
    key("Right");  // and round the end to a again
    grab("right-round", [&] { return rowFilled(baseListX, 0); });
    EXPECT_TRUE(rowFilled(baseListX, 0));

    // Down and Up: the next and previous blend.
    key("Down");
    grab("down", [&] { return near(at(baseX + 50, baseY + 50), colourC); });
    EXPECT_TRUE(near(at(baseX + 50, baseY + 50), colourC)) << describe(at(baseX + 50, baseY + 50));
    EXPECT_TRUE(rowFilled(blendListX, 2));
    key("Up");
    key("Up");
    grab("up", [&] { return near(at(baseX + 50, baseY + 50), colourA); });
    EXPECT_TRUE(near(at(baseX + 50, baseY + 50), colourA)) << describe(at(baseX + 50, baseY + 50));
    key("Down");  // back to b

    // "]" and "[": the next and previous mode, round the list.
    key("bracketright");  // Lighten
    grab("lighten", [&] { return near(at(baseX + 50, baseY + 50), 200, 150, 100); });
    EXPECT_TRUE(near(at(baseX + 50, baseY + 50), 200, 150, 100)) << describe(at(baseX + 50, baseY + 50));
    key("bracketleft");
    key("bracketleft");  // Phoenix, the last: min - max + 1
    grab("phoenix", [&] { return near(at(baseX + 50, baseY + 50), 155, 155, 255); });
    EXPECT_TRUE(near(at(baseX + 50, baseY + 50), 155, 155, 255)) << describe(at(baseX + 50, baseY + 50));
    key("bracketright");  // Normal again

    // "i": the information line, and off again.
    key("i");
    grab("info", [&] { return stripShows(); });
    EXPECT_TRUE(stripShows());
    key("i");
    grab("info-off", [&] { return isGrey(at(1270, 712), backgroundGrey, 0); });
    EXPECT_TRUE(isGrey(at(1270, 712), backgroundGrey, 0));

    // F1 and "?": the start-up message with the keys, hidden by any key.
    for (const char* name : {"F1", "question"}) {
        key(name);
        grab(std::string("keys-") + name, [&] { return isGrey(at(backgroundX, backgroundY), dimmedGrey); });
        EXPECT_TRUE(isGrey(at(backgroundX, backgroundY), dimmedGrey)) << name;
        key("x");
        grab(std::string("keys-hidden-") + name, [&] { return isGrey(at(backgroundX, backgroundY), backgroundGrey, 0); });
        EXPECT_TRUE(isGrey(at(backgroundX, backgroundY), backgroundGrey, 0)) << name;
    }
    // A key while the list shows only hides it: the base stays a.
    key("F1");
    grab("keys-again", [&] { return isGrey(at(backgroundX, backgroundY), dimmedGrey); });
    key("Right");
    grab("keys-hidden-by-right", [&] { return isGrey(at(backgroundX, backgroundY), backgroundGrey, 0); });
    EXPECT_TRUE(rowFilled(baseListX, 0));
    quit();
}

// Keys 10 ms apart arrive within one turn of the loop (30 a second): each
// steps on from the mode the one before chose, not from the mode the last
// frame drew.
TEST_F(EverydayViewer, BracketKeysTenMillisecondsApartEachMoveTheModeOneStep) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    const Rgba colourA{200, 50, 100, 255}, colourB{100, 150, 100, 255};
    solid("a.png", 100, 100, colourA);
    solid("b.png", 100, 100, colourB);
    ASSERT_NO_FATAL_FAILURE(start());
    grab("start", [&] { return near(at(baseX + 50, baseY + 50), colourB); });
    // Normal, then four on: Average, the mean of the two (two on, Darken,
    // would show 100, 50, 100).
    key("--delay 10 bracketright bracketright bracketright bracketright");
    grab("average", [&] { return near(at(baseX + 50, baseY + 50), 150, 100, 100); });
    EXPECT_TRUE(near(at(baseX + 50, baseY + 50), 150, 100, 100)) << describe(at(baseX + 50, baseY + 50));
    // And four back: Normal, the blend picture itself.
    key("--delay 10 bracketleft bracketleft bracketleft bracketleft");
    grab("normal", [&] { return near(at(baseX + 50, baseY + 50), colourB); });
    EXPECT_TRUE(near(at(baseX + 50, baseY + 50), colourB)) << describe(at(baseX + 50, baseY + 50));
    quit();
}

// A key that picks a picture scrolls its list so that the row shows.
TEST_F(EverydayViewer, TheWheelScrollsAFileListThreeRowsANotchAndAPickByKeyScrollsToItsRow) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.png", i);
        solid(name, 8, 8, Rgba{uint8_t(i * 8), 100, 100, 255});
    }
    ASSERT_NO_FATAL_FAILURE(start());
    grab("list", [&] { return rowFilled(baseListX, 0); });
    ASSERT_TRUE(rowFilled(baseListX, 0));
    // Down one notch over the base list: rows 3 on show; the blend list stays.
    wheel(baseRowsX + 50, listY + 100, false);
    grab("scrolled", [&] { return !rowFilled(baseListX, 0); });
    EXPECT_FALSE(rowFilled(baseListX, 0));
    EXPECT_TRUE(rowFilled(blendListX, 1));
    // Up two notches: back at the top (and no further).
    wheel(baseRowsX + 50, listY + 100, true);
    wheel(baseRowsX + 50, listY + 100, true);
    grab("back", [&] { return rowFilled(baseListX, 0); });
    EXPECT_TRUE(rowFilled(baseListX, 0));
    // A double click after one notch down picks the row 3 further on.
    wheel(baseRowsX + 50, listY + 100, false);
    doubleClick(baseRowsX + 30, listY + 11, 100);
    grab("picked", [&] { return rowFilled(baseListX, 0); });
    EXPECT_TRUE(rowFilled(baseListX, 0));  // row 3, shown first
    EXPECT_TRUE(near(at(baseX + 4, baseY + 4), Rgba{uint8_t(1 * 8), 100, 100, 255}));  // blend p01 over it
    // Right from row 3 to row 23: the list follows, row 23 shown last.
    for (int i = 0; i < 20; ++i) key("Right");
    grab("followed", [&] { return rowFilled(baseListX, 19); });
    EXPECT_TRUE(rowFilled(baseListX, 19));
    quit();
}

// --- Failures told in the window ---------------------------------------------------------

TEST_F(EverydayViewer, ABrokenPictureIsToldInTheWindowAndOnStandardErrorAndThePictureStays) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    const Rgba colour{30, 200, 90, 255};
    solid("a.png", 60, 40, colour);
    {
        std::ofstream text(workDir + "/data/images/b-not-a-picture.png");
        text << "this is text, not a picture\n";
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    // The blend slot's start-up load failed already: told at once.
    grab("start", [&] { return isGrey(at(backgroundX, backgroundY), dimmedGrey); });
    EXPECT_NE(app->stderrText().find("OF_ERROR: Could not load "), std::string::npos) << app->stderrText();
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    const Rgba shown = at(baseX + 30, baseY + 20);
    key("Right");
    grab("broken", [&] { return stripShows(); });
    EXPECT_TRUE(stripShows());
    EXPECT_TRUE(near(at(baseX + 30, baseY + 20), shown, 0)) << "the picture before stays";
    const std::string errors = app->stderrText();
    EXPECT_NE(errors.find("b-not-a-picture.png: not a picture the viewer reads"), std::string::npos) << errors;
    // About 6 seconds later the strip is gone.
    pauseMs(6500);
    grab("gone", [&] { return isGrey(at(1270, 712), backgroundGrey, 0); });
    EXPECT_TRUE(isGrey(at(1270, 712), backgroundGrey, 0));
    quit();
}

TEST_F(EverydayViewer, AFailedSaveIsToldInTheWindowAndAGoodOneSaysWhere) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    solid("a.png", 60, 40, Rgba{30, 200, 90, 255});
    const std::string settingsPath = workDir + "/data/controlPanelSettings.xml";
    ASSERT_TRUE(fs::create_directory(settingsPath));
    ASSERT_NO_FATAL_FAILURE(start());
    click(saveX, buttonY);
    grab("failed-save", [&] { return stripShows(); });
    EXPECT_TRUE(stripShows());
    EXPECT_NE(app->stderrText().find("OF_ERROR: Could not save the settings to data/controlPanelSettings.xml"),
              std::string::npos)
        << app->stderrText();
    fs::remove(settingsPath);
    click(saveX, buttonY);
    EXPECT_TRUE(fs::is_regular_file(settingsPath));
    EXPECT_NE(app->stderrText().find("OF_NOTICE: Settings saved to data/controlPanelSettings.xml"), std::string::npos)
        << app->stderrText();
    quit();
}

// --- The panel stays within reach ----------------------------------------------------------

TEST_F(EverydayViewer, APanelDraggedFarOffTheBottomRightKeepsItsTitleBarInReachAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    solid("a.png", 60, 40, Rgba{30, 200, 90, 255});
    ASSERT_NO_FATAL_FAILURE(start());
    grab("start");
    const Screenshot atStart = shot;
    // Grabbed 290 right of its corner, dragged far past the window's corner.
    drag(300, 20, 1700, 1000, 10);
    // Its corner stops 40 in from the right edge and a title bar up from the
    // bottom: the box's dark grey fills that corner of the window.
    auto boxCorner = [&] {
        int dark = 0;
        for (int y = 700; y < 720; ++y)
            for (int x = 1240; x < 1280; ++x) dark += isGrey(at(x, y), boxGrey, 3);
        return dark > 300;
    };
    grab("far", boxCorner);
    EXPECT_TRUE(boxCorner());
    EXPECT_TRUE(isGrey(at(1237, 710), backgroundGrey, 0)) << describe(at(1237, 710));
    EXPECT_TRUE(isGrey(at(1260, 697), backgroundGrey, 0)) << describe(at(1260, 697));
    EXPECT_TRUE(isGrey(at(tabX, tabY), backgroundGrey, 0));
    // Taken by what shows of it and dragged back to where it was.
    drag(1270, 710, 40, 20, 10);
    grab("back", [&] { return isGrey(at(tabX, tabY), tabGrey); });
    for (int y = 0; y < 720; y += 5)
        for (int x = 0; x < 640; x += 5) ASSERT_TRUE(near(at(x, y), atStart.at(x, y), 0)) << x << ", " << y;
    quit();
}
