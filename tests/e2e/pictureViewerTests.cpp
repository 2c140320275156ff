// The viewer as a picture viewer, end to end: the file opened is the picture
// shown, Left and Right browse its folder passing over what is no picture
// and going round, files named one by one are the lists, the window is the
// picture's (folded panel, resize), the wheel keeps the pointed pixel, and
// the window names its program. The real binary on a private virtual
// display, real X input, screenshots checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "magickReference.h"
#include "toolRun.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace fs = std::filesystem;

namespace {

constexpr Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};

class PictureViewer : public ViewerTest {
protected:
    PictureViewer() { settleMs = 250; }

    /// A folder of the test's own outside data/ (the bundled data stays for
    /// the shaders and the readme).
    std::string folder(const std::string& name) {
        const std::string path = workDir + "/" + name;
        fs::create_directories(path);
        return path;
    }
    void solid(const std::string& path, Rgba colour, int w = 200, int h = 100) {
        ASSERT_TRUE(writePictureFile(path, w, h, [=](int, int) { return colour; })) << path;
    }
    void start(const std::vector<std::string>& arguments) {
        ASSERT_NO_FATAL_FAILURE(copyData(false));
        ASSERT_NO_FATAL_FAILURE(launch(binaryPath("quorvane"), workDir, LaunchOptions{false, arguments, {}, {}}));
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
    }
    /// The 200 x 100 picture of `colour` at its own size at (x, y), the
    /// window's grey right of and below it.
    bool shownAt(int x, int y, Rgba colour, int w = 200, int h = 100) const {
        return at(x, y) == colour && at(x + w - 1, y + h - 1) == colour && isGrey(at(x + w, y + 5), backgroundGrey, 0) &&
               isGrey(at(x + 5, y + h), backgroundGrey, 0);
    }
    bool shows(Rgba colour) const { return shownAt(baseX, baseY, colour); }
    void expectShows(const std::string& name, Rgba colour) {
        grab(name, [&] { return shows(colour); });
        EXPECT_TRUE(shows(colour)) << name << ": " << describe(at(baseX, baseY));
    }
    bool thumbShows(int thumbX, Rgba colour) const { return near(at(thumbX + 75, thumbY + 75), colour, 2); }
};

}  // namespace

// `quorvane FILE` shows FILE as it is at (650, 10); Right goes on to the next
// picture of its folder, past a text file and a folder and round the end;
// base and blend go together until another blend is picked, then only the
// base steps.
TEST_F(PictureViewer, OneFileOpenedIsShownAndTheArrowsBrowseItsFolderPastWhatIsNoPictureRoundTheEnds) {
    const std::string dir = folder("photos");
    solid(dir + "/a.png", red);
    solid(dir + "/b.png", green);
    { std::ofstream(dir + "/c.txt") << "notes, no picture\n"; }
    solid(dir + "/d.png", blue);
    fs::create_directories(dir + "/e-folder");
    ASSERT_NO_FATAL_FAILURE(start({dir + "/b.png"}));
    expectShows("file", green);
    EXPECT_TRUE(thumbShows(baseThumbX, green) && thumbShows(blendThumbX, green));

    key("Right");
    expectShows("right-past-text", blue);
    key("Right");
    expectShows("right-round-the-end", red);
    key("Left");
    expectShows("left-round-the-start", blue);
    EXPECT_TRUE(thumbShows(baseThumbX, blue) && thumbShows(blendThumbX, blue));
    EXPECT_EQ(app->stderrText().find("Could not load"), std::string::npos) << app->stderrText();

    // Another blend picked (Up, past the text file): the blend stays when
    // the base steps, also onto the blend's own picture and past it.
    key("Up");
    grab("other-blend", [&] { return thumbShows(blendThumbX, green); });
    EXPECT_TRUE(thumbShows(blendThumbX, green));
    for (const Rgba& next : {red, green, blue}) {
        key("Right");
        grab("base-alone", [&] { return thumbShows(baseThumbX, next); });
        EXPECT_TRUE(thumbShows(baseThumbX, next)) << describe(at(baseThumbX + 75, thumbY + 75));
        EXPECT_TRUE(thumbShows(blendThumbX, green)) << describe(at(blendThumbX + 75, thumbY + 75));
    }
    quit();
}

// Files named one by one (as the menu entry's %F passes them): the lists
// hold exactly those, in their order; with two, the second is the blend.
TEST_F(PictureViewer, FilesNamedOneByOneAreTheListsInTheirOrder) {
    const std::string one = folder("one"), two = folder("two");
    solid(one + "/z.png", yellow);
    solid(one + "/other.png", red);  // in the folder, not named
    solid(two + "/m.png", blue);
    solid(two + "/a.png", green);
    ASSERT_NO_FATAL_FAILURE(start({one + "/z.png", two + "/m.png", two + "/a.png"}));
    expectShows("first", yellow);
    key("Right");
    expectShows("second", blue);
    key("Right");
    expectShows("third", green);
    key("Right");
    expectShows("round-to-first", yellow);
    quit();

    // Two: the first the base, the second the blend (shown at the start
    // values), and nothing else listed.
    ASSERT_NO_FATAL_FAILURE(launch(binaryPath("quorvane"), workDir, LaunchOptions{false, {two + "/a.png", one + "/z.png"}, {}, {}}));
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    expectShows("two", yellow);
    EXPECT_TRUE(thumbShows(baseThumbX, green));
    key("Up");
    grab("two-blend-up", [&] { return shows(green); });
    EXPECT_TRUE(shows(green));
    key("Up");
    expectShows("two-blend-round", yellow);
    quit();
}

// The picture area is what the panel leaves: all of the window with the
// panel folded, and after a resize to 800 x 500 the space right of the
// panel, where a large picture shows whole, shrunk.
TEST_F(PictureViewer, TheFoldedPanelGivesThePictureTheWholeWindowAndASmallWindowStillShowsIt) {
    const std::string dir = folder("p");
    solid(dir + "/a.png", green);
    ASSERT_NO_FATAL_FAILURE(
        writePictureFile(dir + "/big.png", 1200, 800, [](int x, int) { return x < 600 ? red : blue; }));
    ASSERT_NO_FATAL_FAILURE(start({dir + "/a.png"}));
    expectShows("panel-open", green);
    click(minimiseX, minimiseY);
    // Drawn at the window's corner, under the folded panel's title bar.
    grab("folded", [&] { return at(5, 50) == green && at(199, 99) == green; });
    EXPECT_TRUE(at(5, 50) == green && at(199, 99) == green) << describe(at(5, 50));
    EXPECT_TRUE(isGrey(at(200, 50), backgroundGrey, 0) && isGrey(at(5, 100), backgroundGrey, 0));
    EXPECT_TRUE(isGrey(at(baseX + 5, baseY + 5), backgroundGrey, 0));
    click(minimiseX, minimiseY);
    expectShows("unfolded", green);

    key("Right");  // the large one: 1200 x 800 in 630 x 710, shrunk to 630 x 420
    grab("big", [&] { return at(baseX + 10, baseY + 10) == red && near(at(baseX + 620, baseY + 400), blue, 3); });
    EXPECT_TRUE(near(at(baseX + 620, baseY + 400), blue, 3)) << describe(at(baseX + 620, baseY + 400));
    display.xdotool("windowsize " + window + " 800 500");
    // 150 x 490 beside the panel: the picture shrunk to 150 x 100, whole.
    grab("small-window", [&] { return at(baseX + 5, baseY + 50) == red && near(at(baseX + 145, baseY + 50), blue, 3); });
    EXPECT_TRUE(at(baseX + 5, baseY + 50) == red) << describe(at(baseX + 5, baseY + 50));
    EXPECT_TRUE(near(at(baseX + 145, baseY + 50), blue, 3)) << describe(at(baseX + 145, baseY + 50));
    EXPECT_TRUE(isGrey(at(baseX + 75, baseY + 104), backgroundGrey, 0)) << describe(at(baseX + 75, baseY + 104));
    quit();
}

// The wheel keeps the picture point under the pointer in place across and
// down, four notches in and four out, to within 2 pixels; Shift+Right then
// moves the zoomed picture by a tenth of the area.
TEST_F(PictureViewer, TheWheelKeepsThePointedPixelInBothDirectionsAndShiftArrowsPan) {
    const std::string dir = folder("w");
    // 1000 x 500: shown at 0.63, so down it fits well within the area
    // (where the pointed pixel drifted). A 9 x 9 magenta marker at
    // (238, 149), at the window's (800, 104).
    ASSERT_TRUE(writePictureFile(dir + "/mark.png", 1000, 500, [](int x, int y) {
        if (std::abs(x - 238) <= 4 && std::abs(y - 149) <= 4) return Rgba{255, 0, 255, 255};
        return Rgba{40, 60, 40, 255};
    }));
    ASSERT_NO_FATAL_FAILURE(start({dir + "/mark.png"}));
    auto markerCentre = [&](double& cx, double& cy) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = baseY; y < 720; ++y)
            for (int x = baseX; x < 1280; ++x) {
                const Rgba p = at(x, y);
                if (p.r > 140 && p.b > 140 && p.g < 100) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        if (n == 0) return false;
        cx = sx / n;
        cy = sy / n;
        return true;
    };
    double cx = 0, cy = 0;
    grab("marker", [&] { return markerCentre(cx, cy); });
    ASSERT_TRUE(markerCentre(cx, cy));
    EXPECT_NEAR(cx, 800, 2);
    EXPECT_NEAR(cy, 104, 2);
    move(800, 104);
    for (const bool in : {true, true, true, true, false, false, false, false}) {
        const long long before = framesShown();
        display.xdotool(std::string("click ") + (in ? "4" : "5"));
        settle();
        grab(in ? "wheel-in" : "wheel-out", [&] { return framesShown() > before && markerCentre(cx, cy); });
        ASSERT_TRUE(markerCentre(cx, cy));
        EXPECT_NEAR(cx, 800, 2) << (in ? "in" : "out");
        EXPECT_NEAR(cy, 104, 2) << (in ? "in" : "out");
    }
    // In again, then a tenth of the 630-pixel area to the right.
    for (int i = 0; i < 2; ++i) display.xdotool("click 4");
    settle();
    grab("zoomed", [&] { return markerCentre(cx, cy) && std::abs(cx - 800) <= 2; });
    key("shift+Right");
    grab("panned", [&] { return markerCentre(cx, cy) && cx < 780; });
    EXPECT_NEAR(cx, 800 - 63, 2);
    EXPECT_NEAR(cy, 104, 2);
    quit();
}

// A deleted shown file: the next step goes to the one that followed it. A
// renamed one keeps its row marked under its new name.
TEST_F(PictureViewer, AfterTheShownFileIsDeletedRightGoesOnAndARenamedOneKeepsItsRow) {
    const std::string dir = folder("d");
    solid(dir + "/a.png", red);
    solid(dir + "/b.png", green);
    solid(dir + "/c.png", blue);
    solid(dir + "/d.png", yellow);
    ASSERT_NO_FATAL_FAILURE(start({dir + "/b.png"}));
    expectShows("b", green);
    auto rowMarked = [&](int row) { return isGrey(at(baseRowsX + 100, listY + 11 + rowH * row), foregroundGrey, 3); };
    EXPECT_TRUE(rowMarked(1));
    fs::remove(dir + "/b.png");
    // The list follows: three rows, none marked, the picture still shown.
    grab("deleted", [&] { return !rowMarked(0) && !rowMarked(1) && !rowMarked(2); });
    EXPECT_TRUE(shows(green));
    key("Right");
    expectShows("after-deleted", blue);
    EXPECT_TRUE(rowMarked(1));  // c.png, now the second row

    fs::rename(dir + "/c.png", dir + "/z.png");  // a, d, z
    grab("renamed", [&] { return rowMarked(2) && !rowMarked(1); });
    EXPECT_TRUE(rowMarked(2));
    EXPECT_TRUE(shows(blue));
    key("Left");
    expectShows("left-of-renamed", yellow);
    quit();
}

// The window says which program it is: its class, as the menu entry's
// StartupWMClass names it, and its process.
TEST_F(PictureViewer, TheWindowCarriesItsClassAndItsProcess) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    FILE* out = popen(("DISPLAY=" + display.displayName() + " xprop -id " + window + " WM_CLASS _NET_WM_PID").c_str(), "r");
    ASSERT_TRUE(out);
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out)) text += buffer;
    pclose(out);
    EXPECT_NE(text.find("WM_CLASS(STRING) = \"quorvane\", \"Quorvane\""), std::string::npos) << text;
    EXPECT_NE(text.find("_NET_WM_PID(CARDINAL) = " + std::to_string(app->processId())), std::string::npos) << text;
    std::ifstream desktop(sourceDir() + "/packaging/quorvane.desktop");
    const std::string entry((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
    EXPECT_NE(entry.find("\nStartupWMClass=Quorvane\n"), std::string::npos);
    quit();
}

namespace {

// A 400 x 600 baseline JPEG of a colour that changes down its rows, cut to
// 40 % of its bytes; the path.
std::string truncatedJpeg(const std::string& dir) {
    const std::string whole = dir + "/whole.jpg", cut = dir + "/cut.jpg";
    EXPECT_TRUE(writePictureFile(whole, 400, 600, [](int x, int y) {
        return Rgba{uint8_t(200 + (x + y) % 3), uint8_t(y * 100 / 600), 60, 255};
    }));
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 4 / 10);
    return cut;
}

}  // namespace

// A JPEG that ends early shows the rows it has, the rest transparent
// (its own black, or the checkerboard with t), and the strip says so.
TEST_F(PictureViewer, AJpegThatEndsEarlyShowsItsTopRowsWithTheReason) {
    const std::string cut = truncatedJpeg(folder("cut"));
    ASSERT_NO_FATAL_FAILURE(start({cut}));
    auto topShown = [&] { return near(at(baseX + 20, baseY + 5), 200, 0, 60, 12); };
    auto restBlack = [&] { return at(baseX + 20, baseY + 590) == (Rgba{0, 0, 0, 255}); };
    grab("cut", [&] { return topShown() && restBlack(); });
    EXPECT_TRUE(topShown()) << describe(at(baseX + 20, baseY + 5));
    EXPECT_TRUE(restBlack()) << describe(at(baseX + 20, baseY + 590));
    const std::string errors = app->stderrText();
    const size_t said = errors.find("cut.jpg: damaged: shown up to row ");
    ASSERT_NE(said, std::string::npos) << errors;
    const int rows = std::atoi(errors.c_str() + said + std::string("cut.jpg: damaged: shown up to row ").size());
    EXPECT_GT(rows, 60);
    EXPECT_LT(rows, 560);
    EXPECT_NE(errors.find(" of 600", said), std::string::npos) << errors;
    // The rows it has, and where they end.
    EXPECT_FALSE(at(baseX + 20, baseY + rows - 2) == (Rgba{0, 0, 0, 255})) << describe(at(baseX + 20, baseY + rows - 2));
    EXPECT_TRUE(at(baseX + 20, baseY + rows + 1) == (Rgba{0, 0, 0, 255})) << describe(at(baseX + 20, baseY + rows + 1));
    // The message in the strip at the area's bottom: light glyphs on its dark grey.
    int light = 0;
    for (int y = 720 - 18; y < 720; ++y)
        for (int x = baseX; x < 1280; ++x) light += at(x, y).r > 200 ? 1 : 0;
    EXPECT_GT(light, 30) << "no message in the strip";

    key("t");
    auto checkered = [&] {
        const Rgba a = at(baseX + 20, baseY + 590), b = at(baseX + 36, baseY + 590);
        return (isGrey(a, 204, 1) && isGrey(b, 153, 1)) || (isGrey(a, 153, 1) && isGrey(b, 204, 1));
    };
    grab("checkerboard", checkered);
    EXPECT_TRUE(checkered()) << describe(at(baseX + 20, baseY + 590)) << " " << describe(at(baseX + 36, baseY + 590));
    EXPECT_TRUE(topShown());
    quit();
}

// The renderer refuses such a file as before; with --partial it draws it as
// far as it decodes, and says so.
TEST_F(PictureViewer, TheRendererRefusesAJpegThatEndsEarlyUnlessPartial) {
    const std::string dir = folder("render");
    const std::string cut = truncatedJpeg(dir);
    solid(dir + "/blend.png", blue, 400, 600);
    ToolRun refused = runTool({cut, dir + "/blend.png", dir + "/out.png"}, dir);
    EXPECT_NE(refused.status, 0) << describe(refused);
    EXPECT_NE(refused.err.find("damaged"), std::string::npos) << describe(refused);
    EXPECT_FALSE(fs::exists(dir + "/out.png"));
    ToolRun drawn = runTool({"--partial", "--mix", "0", cut, dir + "/blend.png", dir + "/out.png"}, dir);
    EXPECT_EQ(drawn.status, 0) << describe(drawn);
    EXPECT_NE(drawn.err.find("cut.jpg: damaged: drawn up to row "), std::string::npos) << describe(drawn);
    const RgbaPicture out = readPictureFile(dir + "/out.png");
    ASSERT_EQ(out.width, 400);
    EXPECT_TRUE(near(out.at(20, 5), 200, 0, 60, 12)) << describe(out.at(20, 5));
    EXPECT_TRUE(near(out.at(20, 595), 0, 0, 0, 0)) << describe(out.at(20, 595));
}

// Without a data folder anywhere it looks, the viewer says so in one line
// naming the folders, builds no shader (no compiler errors), and still
// shows the picture named, unblended.
TEST_F(PictureViewer, WithoutADataFolderOneLineNamesTheFoldersLookedInAndThePictureShows) {
    const std::string dir = folder("alone");
    solid(dir + "/a.png", green);
    ASSERT_NO_FATAL_FAILURE(launch(binaryPath("quorvane"), dir, LaunchOptions{true, {dir + "/a.png"}, {}, {}}));
    // No readme: no start message to hide.
    grab("no-data", [&] { return shows(green); });
    EXPECT_TRUE(shows(green)) << describe(at(baseX, baseY));
    const std::string errors = app->stderrText();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.rfind("quorvane: no data folder (data/ with the shaders and the readme) in " + dir, 0), 0u) << errors;
    EXPECT_NE(errors.find(fs::path(dir).parent_path().string() + "/share/quorvane"), std::string::npos) << errors;
    for (const std::string& line : app->stdoutLines()) EXPECT_EQ(line.find("OF_ERROR"), std::string::npos) << line;
    quit();
}

// F11: full screen (the virtual display's 1920 x 1080) and back; the panel
// stays in its place, so the picture stays at (650, 10), and folding it
// gives the picture the whole screen.
TEST_F(PictureViewer, F11TogglesFullScreenWithThePanelInItsPlace) {
    const std::string dir = folder("full");
    solid(dir + "/a.png", green);
    ASSERT_NO_FATAL_FAILURE(start({dir + "/a.png"}));
    auto size = [&] { return display.xdotool("getwindowgeometry " + window); };
    key("F11");
    grab("full-screen", [&] { return size().find("1920x1080") != std::string::npos && shows(green); });
    EXPECT_NE(size().find("1920x1080"), std::string::npos) << size();
    EXPECT_TRUE(shows(green));
    EXPECT_TRUE(isGrey(at(1900, 1060), backgroundGrey, 0)) << describe(at(1900, 1060));
    click(minimiseX, minimiseY);
    grab("full-screen-folded", [&] { return at(5, 50) == green; });
    EXPECT_TRUE(at(5, 50) == green && isGrey(at(baseX + 5, baseY + 5), backgroundGrey, 0));
    click(minimiseX, minimiseY);
    key("F11");
    grab("window-again", [&] { return size().find("1280x720") != std::string::npos && shows(green); });
    EXPECT_NE(size().find("1280x720"), std::string::npos) << size();
    quit();
}
