// The viewer end to end: the real binary, started in a data folder of its own
// on a private virtual display, driven with real X input (xdotool); its
// standard output, its exit status and screenshots are checked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

// One run of the viewer in a fresh copy of a data folder, each input followed
// by the frames it causes.
class Viewer : public ViewerTest {
protected:
    Viewer() { settleMs = 200; }

    /// Copies the bundled data (or only its shaders and readme, when the test
    /// brings its own pictures) and starts the viewer there.
    void start(bool bundledImages = true) {
        ASSERT_NO_FATAL_FAILURE(copyData(bundledImages));
        ASSERT_NO_FATAL_FAILURE(relaunch());
    }
    /// Starts the viewer (again) and waits for its first frame: the readme
    /// overlay over the darkened window (its start is done by then).
    void relaunch() {
        ASSERT_NO_FATAL_FAILURE(launch());
        grab("first-frame", [&] { return isGrey(at(backgroundX, backgroundY), dimmedGrey); });
        ASSERT_TRUE(isGrey(at(backgroundX, backgroundY), dimmedGrey)) << "no overlay: " << describe(at(backgroundX, backgroundY));
    }

    /// A picture whose channels rise from (r0, g0) by one per column and row.
    void writeGradient(const std::string& name, int w, int h, uint8_t r0, uint8_t g0, uint8_t b0) {
        writePicture(name, w, h, [=](int x, int y) { return Rgba{uint8_t(r0 + x), uint8_t(g0 + y), b0, 255}; });
    }
};

}  // namespace

// --- Start, the draw pass and the overlay --------------------------------------

TEST_F(Viewer, StartsWithTheWarningShowsTheReadmeOverTheDarkenedWindowAndAnyKeyHidesIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto lines = app->stdoutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "WARNING: this program may take a while to load");

    grab("overlay", [&] { return near(at(backgroundX, backgroundY), dimmedGrey, dimmedGrey, dimmedGrey); });
    // Right of the panel and below the picture the window is darkened grey.
    EXPECT_TRUE(near(at(backgroundX, backgroundY), dimmedGrey, dimmedGrey, dimmedGrey)) << describe(at(backgroundX, backgroundY));
    key("a");
    grab("after-key", [&] { return near(at(backgroundX, backgroundY), 127, 127, 127, 0); });
    EXPECT_TRUE(near(at(backgroundX, backgroundY), 127, 127, 127, 0)) << describe(at(backgroundX, backgroundY));
    // A second key changes nothing; Escape then ends the program with 0.
    key("b");
    grab("after-second-key");
    EXPECT_TRUE(near(at(backgroundX, backgroundY), 127, 127, 127, 0));
    quit();
}

TEST_F(Viewer, DrawsTheFirstListedPictureAtItsPlaceBlendedWithTheSecond) {
    ASSERT_NO_FATAL_FAILURE(start());
    key("space");
    grab("bundled", [&] { return near(at(backgroundX, backgroundY), 127, 127, 127, 0); });
    // The bundled pictures listed first and second, in name order.
    const RgbaPicture base = readPictureFile(sourceDir() + "/data/images/aurora.png");
    const RgbaPicture blend = readPictureFile(sourceDir() + "/data/images/bands.png");
    ASSERT_FALSE(base.pixels.empty());
    ASSERT_FALSE(blend.pixels.empty());
    ASSERT_EQ(base.width, blend.width);
    ASSERT_EQ(base.height, blend.height);
    const int w = base.width, h = base.height;
    // At the start values ("Normal", contrast 1, brightness 0, full mix) the
    // base's area shows the blend picture itself.
    int bad = 0;
    std::string firstBad;
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            Rgba want = blend.at(x, y), got = at(baseX + x, baseY + y);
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
    ASSERT_NO_FATAL_FAILURE(start(false));
    // "a.png" (the base) is 120 x 90, "b.png" (the blend) 40 x 30.
    writeGradient("a.png", 120, 90, 0, 0, 200);
    writeGradient("b.png", 40, 30, 100, 50, 10);
    ASSERT_NO_FATAL_FAILURE(relaunch());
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
    ASSERT_NO_FATAL_FAILURE(start(false));
    writeGradient("a.png", 60, 40, 0, 0, 200);
    writeGradient("b.png", 60, 40, 100, 50, 10);
    const std::string frag = workDir + "/data/shaders/myShader.frag";
    ASSERT_EQ(std::remove(frag.c_str()), 0);
    if (std::string(GetParam()) == "pipe") {
        ASSERT_EQ(mkfifo(frag.c_str(), 0600), 0);
    }
    ASSERT_NO_FATAL_FAILURE(relaunch());
    app->waitForLines(3);
    auto lines = app->stdoutLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "WARNING: this program may take a while to load");
    EXPECT_EQ(lines[1], "creating PANEL_EVENT_0");
    EXPECT_EQ(lines[2], "OF_ERROR: Could not open shaders/myShader.frag");
    key("space");
    grab("unblended", [&] { return near(at(baseX + 10, baseY + 20), 10, 20, 200, 1); });
    EXPECT_TRUE(near(at(baseX + 10, baseY + 20), 10, 20, 200, 1)) << describe(at(baseX + 10, baseY + 20));
    quit();
}

INSTANTIATE_TEST_SUITE_P(MissingOrPipe, ViewerFragmentShader, ::testing::Values("missing", "pipe"));

TEST_F(Viewer, AnEmptyImagesFolderDrawsNothingThereAndKeepsRunning) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(relaunch());
    key("space");
    grab("empty", [&] { return near(at(baseX + 10, baseY + 10), 127, 127, 127, 0); });
    EXPECT_TRUE(app->running());
    EXPECT_TRUE(near(at(baseX + 10, baseY + 10), 127, 127, 127, 0));
    quit();
}

// --- The control panel ----------------------------------------------------------

TEST_F(Viewer, PanelShowsItsColoursAndMinimisesAndRestoresOnClicks) {
    ASSERT_NO_FATAL_FAILURE(start());
    key("space");
    grab("panel", [&] { return near(at(tabX, tabY), 22, 22, 22); });
    EXPECT_TRUE(near(at(300, 40), boxGrey, boxGrey, boxGrey)) << describe(at(300, 40));  // container, above the tab
    EXPECT_TRUE(near(at(tabX, tabY), 22, 22, 22)) << describe(at(tabX, tabY));              // tab over container
    EXPECT_TRUE(near(at(saveX, buttonY + 2), 64, 64, 64, 1)) << describe(at(saveX, buttonY + 2));             // save button fill
    int titlePixels = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 80; ++x)
            if (near(at(x, y), 255, 0, 128, 3)) ++titlePixels;
    EXPECT_GT(titlePixels, 20) << "the title \"Quorvane\" in the label colour";

    // The minimise button at the right end of the title bar.
    click(minimiseX, minimiseY);
    grab("minimised", [&] { return near(at(tabX, tabY), 127, 127, 127, 0); });
    EXPECT_TRUE(near(at(tabX, tabY), 127, 127, 127, 0)) << describe(at(tabX, tabY));
    // The folded box's title bar (black at alpha 200) over the picture,
    // which has the whole window now.
    const Rgba titleBar = at(300, 22);
    EXPECT_TRUE(titleBar.r <= 56 && titleBar.g <= 56 && titleBar.b <= 56) << describe(titleBar);
    click(minimiseX, minimiseY);
    grab("restored", [&] { return near(at(tabX, tabY), 22, 22, 22); });
    EXPECT_TRUE(near(at(tabX, tabY), 22, 22, 22)) << describe(at(tabX, tabY));
}

TEST_F(Viewer, TitleBarDragMovesTheBoxAndStopsAtTheTopLeftCorner) {
    ASSERT_NO_FATAL_FAILURE(start());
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
    ASSERT_NO_FATAL_FAILURE(start());
    key("space");
    grab("unlocked", [&] { return near(at(tabX, tabY), 22, 22, 22); });
    EXPECT_TRUE(near(at(542, 64), 0, 0, 0, 1)) << describe(at(542, 64));
    click(lockX, lockY);
    grab("locked", [&] { return near(at(542, 64), 200, 0, 0, 1); });
    EXPECT_TRUE(near(at(542, 64), 200, 0, 0, 1)) << describe(at(542, 64));
    click(lockX, lockY);
    grab("unlocked-again", [&] { return near(at(542, 64), 0, 0, 0, 1); });
    EXPECT_TRUE(near(at(542, 64), 0, 0, 0, 1)) << describe(at(542, 64));
}
