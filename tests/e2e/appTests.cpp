// The viewer end to end: the real binary, started in a data folder of its own
// on a private virtual display, driven with real X input (xdotool); its
// standard output, its exit status and screenshots are checked.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "e2eSupport.h"

namespace {

constexpr const char* windowTitle = "Quorvane by Telmari";
constexpr int baseX = 650, baseY = 10;
// Grey 127 under the container's black at alpha 200, and under the darkened
// overlay's black at alpha 128.
constexpr int boxGrey = 27, dimmedGrey = 63;

bool near(const Rgba& p, int r, int g, int b, int tolerance = 2) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

std::string describe(const Rgba& p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

// Pixels of a picture file, rows from the top.
std::vector<Rgba> readPicture(const std::string& path, int& w, int& h) {
    std::vector<Rgba> pixels;
    FIBITMAP* dib = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
    if (!dib) return pixels;
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
    w = int(FreeImage_GetWidth(rgb));
    h = int(FreeImage_GetHeight(rgb));
    for (int y = 0; y < h; ++y) {
        const BYTE* line = FreeImage_GetScanLine(rgb, h - 1 - y);
        for (int x = 0; x < w; ++x)
            pixels.push_back(Rgba{line[x * 3 + FI_RGBA_RED], line[x * 3 + FI_RGBA_GREEN], line[x * 3 + FI_RGBA_BLUE], 255});
    }
    FreeImage_Unload(rgb);
    FreeImage_Unload(dib);
    return pixels;
}

// One run of the viewer in a fresh copy of a data folder.
class Viewer : public ::testing::Test {
protected:
    VirtualDisplay display;
    std::string workDir = makeTempDir();
    std::unique_ptr<AppProcess> app;
    std::string window;
    Screenshot shot;

    /// Copies the bundled data (or only its shaders and readme, when the test
    /// brings its own pictures) and starts the viewer there.
    void start(bool bundledImages = true) {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(copyTree(sourceDir() + "/data", workDir + "/data"));
        if (!bundledImages) {
            ASSERT_EQ(std::system(("rm -rf '" + workDir + "/data/images' && mkdir '" + workDir + "/data/images'").c_str()), 0);
        }
        launch();
    }

    void launch() {
        app = std::make_unique<AppProcess>(binaryPath("quorvane"), workDir, display);
        ASSERT_TRUE(app->started());
        window = app->waitForWindow(windowTitle);
        ASSERT_FALSE(window.empty()) << "no window titled \"" << windowTitle << "\"";
        waitFrames();
    }

    // Lets a few frames (30 per second) pass.
    void waitFrames(int ms = 400) { pauseMs(ms); }

    /// Waits until the screen shows the state `reached` looks for, at most
    /// 10 s, and keeps that screenshot as name.png.
    void grab(const std::string& name, const std::function<bool()>& reached = [] { return true; }) {
        shot = display.screenshotWhen([&](const Screenshot& candidate) {
            shot = candidate;
            return reached();
        });
        ASSERT_FALSE(shot.pixels.empty());
        display.saveScreenshot(workDir + "/" + name + ".png");
    }
    Rgba at(int x, int y) const { return shot.at(x, y); }

    void key(const std::string& name) {
        display.xdotool("windowfocus --sync " + window);
        display.xdotool("key " + name);
        waitFrames(200);
    }
    void click(int x, int y) {
        display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        waitFrames(200);
    }
    void drag(int x0, int y0, int x1, int y1) {
        display.xdotool("mousemove --window " + window + " " + std::to_string(x0) + " " + std::to_string(y0));
        pauseMs(100);
        display.xdotool("mousedown 1");
        pauseMs(100);
        for (int step = 1; step <= 4; ++step) {
            display.xdotool("mousemove --window " + window + " " + std::to_string(x0 + (x1 - x0) * step / 4) + " " +
                            std::to_string(y0 + (y1 - y0) * step / 4));
            pauseMs(80);
        }
        display.xdotool("mouseup 1");
        waitFrames(300);
    }

    void writePicture(const std::string& name, int w, int h, uint8_t r0, uint8_t g0, uint8_t b0) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.insert(pixels.end(), {uint8_t(r0 + x), uint8_t(g0 + y), b0});
        ASSERT_TRUE(writeImageFile(workDir + "/data/images/" + name, pixels, w, h, 3));
    }
};

}  // namespace

// --- Start, the draw pass and the overlay --------------------------------------

TEST_F(Viewer, StartsWithTheWarningShowsTheReadmeOverTheDarkenedWindowAndAnyKeyHidesIt) {
    start();
    auto lines = app->stdoutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "WARNING: this program may take a while to load");

    grab("overlay", [&] { return near(at(1200, 650), dimmedGrey, dimmedGrey, dimmedGrey); });
    // Right of the panel and below the picture the window is darkened grey.
    EXPECT_TRUE(near(at(1200, 650), dimmedGrey, dimmedGrey, dimmedGrey)) << describe(at(1200, 650));
    key("a");
    grab("after-key", [&] { return near(at(1200, 650), 127, 127, 127, 0); });
    EXPECT_TRUE(near(at(1200, 650), 127, 127, 127, 0)) << describe(at(1200, 650));
    // A second key changes nothing; Escape then ends the program with 0.
    key("b");
    grab("after-second-key");
    EXPECT_TRUE(near(at(1200, 650), 127, 127, 127, 0));
    display.xdotool("key Escape");
    EXPECT_EQ(app->waitForExit(), 0);
}

TEST_F(Viewer, DrawsTheFirstListedPictureAtItsPlaceBlendedWithTheSecond) {
    start();
    key("space");
    grab("bundled", [&] { return near(at(1200, 650), 127, 127, 127, 0); });
    // The bundled pictures listed first and second, in name order.
    int w = 0, h = 0, bw = 0, bh = 0;
    auto base = readPicture(sourceDir() + "/data/images/aurora.png", w, h);
    auto blend = readPicture(sourceDir() + "/data/images/bands.png", bw, bh);
    ASSERT_FALSE(base.empty());
    ASSERT_FALSE(blend.empty());
    ASSERT_EQ(w, bw);
    ASSERT_EQ(h, bh);
    // At the start values ("Normal", contrast 1, brightness 0, full mix) the
    // base's area shows the blend picture itself.
    int bad = 0;
    std::string firstBad;
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            Rgba want = blend[size_t(y) * w + x], got = at(baseX + x, baseY + y);
            if (!near(got, want.r, want.g, want.b)) {
                if (bad++ == 0) firstBad = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + describe(got);
            }
        }
    EXPECT_EQ(bad, 0) << "first wrong pixel " << firstBad;
    // Exactly the base's extent is covered.
    EXPECT_TRUE(near(at(baseX - 1, baseY + 5), 127, 127, 127, 0));
    EXPECT_TRUE(near(at(baseX + w, baseY + 5), 127, 127, 127, 0));
    EXPECT_TRUE(near(at(baseX + 5, baseY + h), 127, 127, 127, 0));
    EXPECT_FALSE(near(at(baseX + w - 1, baseY + h - 1), 127, 127, 127, 0));
}

TEST_F(Viewer, ABlendPictureSmallerThanTheBaseIsALayerOverItsTopLeftCornerClampedAtItsEdges) {
    start(false);
    // "a.png" (the base) is 120 x 90, "b.png" (the blend) 40 x 30.
    writePicture("a.png", 120, 90, 0, 0, 200);
    writePicture("b.png", 40, 30, 100, 50, 10);
    app.reset();
    launch();
    key("space");
    grab("layer", [&] { return near(at(baseX + 120, baseY + 7), 127, 127, 127, 0); });
    // Normal shows b over the whole base quad; beyond b's edge its edge texel.
    EXPECT_TRUE(near(at(baseX + 5, baseY + 7), 105, 57, 10)) << describe(at(baseX + 5, baseY + 7));
    EXPECT_TRUE(near(at(baseX + 100, baseY + 7), 139, 57, 10)) << describe(at(baseX + 100, baseY + 7));
    EXPECT_TRUE(near(at(baseX + 100, baseY + 80), 139, 79, 10)) << describe(at(baseX + 100, baseY + 80));
    EXPECT_TRUE(near(at(baseX + 120, baseY + 7), 127, 127, 127, 0));
    EXPECT_TRUE(near(at(baseX + 5, baseY + 90), 127, 127, 127, 0));
}

// A missing fragment shader, or one that cannot be read (a named pipe that
// nobody writes to, which must not stall the start): the error is printed
// and the base is drawn unblended.
class ViewerFragmentShader : public Viewer, public ::testing::WithParamInterface<const char*> {};

TEST_P(ViewerFragmentShader, CannotBeOpenedSoTheBaseIsDrawnUnblendedAndTheErrorIsPrinted) {
    start(false);
    writePicture("a.png", 60, 40, 0, 0, 200);
    writePicture("b.png", 60, 40, 100, 50, 10);
    const std::string frag = workDir + "/data/shaders/myShader.frag";
    ASSERT_EQ(std::remove(frag.c_str()), 0);
    if (std::string(GetParam()) == "pipe") {
        ASSERT_EQ(mkfifo(frag.c_str(), 0600), 0);
    }
    app.reset();
    launch();
    app->waitForLines(3);
    auto lines = app->stdoutLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "WARNING: this program may take a while to load");
    EXPECT_EQ(lines[1], "creating PANEL_EVENT_0");
    EXPECT_EQ(lines[2], "OF_ERROR: Could not open shaders/myShader.frag");
    key("space");
    grab("unblended", [&] { return near(at(baseX + 10, baseY + 20), 10, 20, 200, 1); });
    EXPECT_TRUE(near(at(baseX + 10, baseY + 20), 10, 20, 200, 1)) << describe(at(baseX + 10, baseY + 20));
    display.xdotool("key Escape");
    EXPECT_EQ(app->waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(MissingOrPipe, ViewerFragmentShader, ::testing::Values("missing", "pipe"));

TEST_F(Viewer, AnEmptyImagesFolderDrawsNothingThereAndKeepsRunning) {
    start(false);
    app.reset();
    launch();
    key("space");
    grab("empty", [&] { return near(at(baseX + 10, baseY + 10), 127, 127, 127, 0); });
    EXPECT_TRUE(app->running());
    EXPECT_TRUE(near(at(baseX + 10, baseY + 10), 127, 127, 127, 0));
    display.xdotool("key Escape");
    EXPECT_EQ(app->waitForExit(), 0);
}

// --- The control panel ----------------------------------------------------------

TEST_F(Viewer, PanelShowsItsColoursAndMinimisesAndRestoresOnClicks) {
    start();
    key("space");
    grab("panel", [&] { return near(at(300, 650), 22, 22, 22); });
    EXPECT_TRUE(near(at(300, 40), boxGrey, boxGrey, boxGrey)) << describe(at(300, 40));  // container, above the tab
    EXPECT_TRUE(near(at(300, 650), 22, 22, 22)) << describe(at(300, 650));              // tab over container
    EXPECT_TRUE(near(at(112, 22), 64, 64, 64, 1)) << describe(at(112, 22));             // save button fill
    int titlePixels = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 80; ++x)
            if (near(at(x, y), 255, 0, 128, 3)) ++titlePixels;
    EXPECT_GT(titlePixels, 20) << "the title \"Quorvane\" in the label colour";

    // The minimise button at the right end of the title bar.
    click(566, 19);
    grab("minimised", [&] { return near(at(300, 650), 127, 127, 127, 0); });
    EXPECT_TRUE(near(at(300, 650), 127, 127, 127, 0)) << describe(at(300, 650));
    EXPECT_TRUE(near(at(300, 22), boxGrey, boxGrey, boxGrey, 3)) << describe(at(300, 22));
    click(566, 19);
    grab("restored", [&] { return near(at(300, 650), 22, 22, 22); });
    EXPECT_TRUE(near(at(300, 650), 22, 22, 22)) << describe(at(300, 650));
}

TEST_F(Viewer, TitleBarDragMovesTheBoxAndStopsAtTheTopLeftCorner) {
    start();
    key("space");
    drag(300, 20, 400, 120);
    grab("dragged", [&] { return near(at(60, 300), 127, 127, 127, 0); });
    // The box moved by (100, 100): its left edge from 10 to 110.
    EXPECT_TRUE(near(at(60, 300), 127, 127, 127, 0)) << describe(at(60, 300));
    EXPECT_TRUE(near(at(115, 140), boxGrey, boxGrey, boxGrey)) << describe(at(115, 140));
    EXPECT_TRUE(near(at(500, 650), 22, 22, 22)) << describe(at(500, 650));

    // Dragged far up and left (grabbed right of its moved buttons), it
    // stops at (0, 0).
    drag(450, 120, 5, 5);
    grab("dragged-to-corner", [&] { return near(at(5, 300), boxGrey, boxGrey, boxGrey, 3); });
    EXPECT_TRUE(near(at(5, 300), boxGrey, boxGrey, boxGrey, 3)) << describe(at(5, 300));
    EXPECT_TRUE(near(at(300, 30), boxGrey, boxGrey, boxGrey, 3)) << describe(at(300, 30));
    EXPECT_TRUE(near(at(575, 300), 127, 127, 127, 0)) << describe(at(575, 300));
}

TEST_F(Viewer, AClickOnThePadlockLocksTheTabAndASecondUnlocksIt) {
    start();
    key("space");
    grab("unlocked", [&] { return near(at(300, 650), 22, 22, 22); });
    EXPECT_TRUE(near(at(542, 64), 0, 0, 0, 1)) << describe(at(542, 64));
    click(549, 72);
    grab("locked", [&] { return near(at(542, 64), 200, 0, 0, 1); });
    EXPECT_TRUE(near(at(542, 64), 200, 0, 0, 1)) << describe(at(542, 64));
    click(549, 72);
    grab("unlocked-again", [&] { return near(at(542, 64), 0, 0, 0, 1); });
    EXPECT_TRUE(near(at(542, 64), 0, 0, 0, 1)) << describe(at(542, 64));
}
