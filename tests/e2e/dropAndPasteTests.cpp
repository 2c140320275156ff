// Pictures in and out of the viewer the way the desktop moves them, end to
// end: files dragged by an XDND source (written for the tests, Xlib) and
// dropped on the picture, a list or a thumbnail; the blend copied with
// Ctrl+C and read back by xclip; pictures and files put on the clipboard by
// xclip and pasted with Ctrl+V and Ctrl+Shift+V; and hostile sources and
// holders after which the viewer still takes a drop.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>

#include "childProcess.h"
#include "clipboardHolder.h"
#include "pictureFiles.h"
#include "viewerScreen.h"
#include "viewerSession.h"
#include "xdndSource.h"

namespace {

namespace fs = std::filesystem;

// The pictures: each its own colour and size, so that the thumbnail shows
// which one a slot holds and the picture area how large the base is.
struct Picture {
    const char* name;
    int w, h;
    Rgba colour;
};
constexpr Picture inFolder[] = {{"a.png", 120, 90, {200, 40, 40, 255}}, {"b.png", 110, 100, {40, 200, 40, 255}}};
constexpr Picture elsewhere[] = {{"c.png", 140, 70, {40, 40, 220, 255}}, {"d.png", 90, 130, {230, 220, 30, 255}}};

// Where a drop lands: the picture area, the blend list, the base thumbnail,
// a slider (nothing).
constexpr int pictureX = 900, pictureY = 400;
constexpr int blendListDropX = blendListX + 70, blendListDropY = listY + 150;
constexpr int baseThumbDropX = baseThumbX + 75, baseThumbDropY = thumbY + 75;
/// The outline of the spot a drag hovers over.
constexpr Rgba outline{0x33, 0xCC, 0xFF, 255};

class DropAndPaste : public ViewerTest {
protected:
    std::string other = workDir + "/elsewhere";
    /// The viewer's XDG_RUNTIME_DIR, where its private folder goes.
    std::string runtime = workDir + "/run";

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyData(false));
        for (const Picture& p : inFolder) ASSERT_NO_FATAL_FAILURE(writePicture(p.name, p.w, p.h, [&](int, int) { return p.colour; }));
        fs::create_directory(other);
        for (const Picture& p : elsewhere)
            ASSERT_TRUE(writePictureFile(other + "/" + p.name, p.w, p.h, [&](int, int) { return p.colour; }));
        fs::create_directory(runtime);
        ASSERT_NO_FATAL_FAILURE(launch("", "", LaunchOptions{true, {}, {}, {"XDG_RUNTIME_DIR=" + runtime}}));
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
    }

    // Quits; the private folder (copies, pasted pictures) went with it.
    void quitLeavingNothing() {
        ASSERT_FALSE(fs::is_empty(runtime)) << "no private folder was made";
        ASSERT_NO_FATAL_FAILURE(quit());
        EXPECT_TRUE(fs::is_empty(runtime)) << "left behind in " << runtime;
    }

    std::string uriOf(const std::string& name) { return XdndSource::fileUri(other + "/" + name) + "\r\n"; }

    // A drag from (x, y) dropped there; XdndFinished's answer.
    int dropAt(int x, int y, const std::string& uriList) {
        XdndSource source(display.displayName(), window);
        source.enter();
        if (source.moveTo(x, y) != 1) return -2;
        return source.drop(uriList);
    }

    Rgba baseThumb() const { return at(baseThumbX + thumbSide / 2, thumbY + thumbSide / 2); }
    Rgba blendThumb() const { return at(blendThumbX + thumbSide / 2, thumbY + thumbSide / 2); }
    // The base picture is w x h when the picture area shows something else
    // than the background just inside its corner and the background just
    // outside.
    bool baseIs(const Picture& p) const {
        return !isGrey(at(baseX + p.w - 2, baseY + p.h - 2), backgroundGrey, 0) &&
               isGrey(at(baseX + p.w + 2, baseY + 2), backgroundGrey, 0) &&
               isGrey(at(baseX + 2, baseY + p.h + 2), backgroundGrey, 0);
    }
    bool shows(const Picture& basePicture, const Picture& blendPicture) {
        return near(baseThumb(), basePicture.colour, 6) && near(blendThumb(), blendPicture.colour, 6) &&
               baseIs(basePicture);
    }
    std::string report(const std::string& what) {
        return what + ": base thumbnail " + describe(baseThumb()) + ", blend thumbnail " + describe(blendThumb()) +
               "; see " + workDir + "\n" + app->stderrText();
    }
    bool stderrHas(const std::string& text, int timeoutMs = 20000) {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            if (app->stderrText().find(text) != std::string::npos) return true;
            pauseMs(50);
        }
        return false;
    }
};

}  // namespace

TEST_F(DropAndPaste, AFileDroppedOnThePictureBecomesTheBaseAndTheSpotIsOutlinedWhileTheDragHovers) {
    grab("start", [&] { return shows(inFolder[0], inFolder[1]); });
    ASSERT_TRUE(shows(inFolder[0], inFolder[1])) << report("at start");
    XdndSource source(display.displayName(), window);
    ASSERT_EQ(source.targetVersion(), 5);
    source.enter();
    // Taken over the picture, outlined; refused over a slider, not outlined.
    ASSERT_EQ(source.moveTo(pictureX, pictureY), 1);
    EXPECT_EQ(source.lastAction(), "XdndActionCopy");
    grab("hovering", [&] { return near(at(baseX + 1, pictureY), outline, 2); });
    EXPECT_TRUE(near(at(baseX + 1, pictureY), outline, 2)) << describe(at(baseX + 1, pictureY));
    EXPECT_EQ(source.moveTo(barX + 20, barMidY), 0);
    grab("refused", [&] { return !near(at(baseX + 1, pictureY), outline, 2); });
    EXPECT_FALSE(near(at(baseX + 1, pictureY), outline, 2));
    ASSERT_EQ(source.moveTo(pictureX, pictureY), 1);
    EXPECT_EQ(source.drop(uriOf("c.png")), 1);
    grab("dropped", [&] { return shows(elsewhere[0], inFolder[1]); });
    EXPECT_TRUE(shows(elsewhere[0], inFolder[1])) << report("after the drop");
    EXPECT_FALSE(near(at(baseX + 1, pictureY), outline, 2)) << "still outlined";
}

TEST_F(DropAndPaste, ADropOnTheBlendListSetsTheBlendAndTwoFilesSetBoth) {
    ASSERT_EQ(dropAt(blendListDropX, blendListDropY, uriOf("d.png")), 1);
    grab("blend dropped", [&] { return shows(inFolder[0], elsewhere[1]); });
    EXPECT_TRUE(shows(inFolder[0], elsewhere[1])) << report("a drop on the blend list");

    // Two at once on the base thumbnail: the first the base, the second the
    // blend, names with spaces and escapes decoded.
    fs::copy_file(other + "/c.png", other + "/my c%.png");
    ASSERT_EQ(dropAt(baseThumbDropX, baseThumbDropY, uriOf("my c%.png") + uriOf("d.png")), 1);
    grab("two dropped", [&] { return shows(elsewhere[0], elsewhere[1]); });
    EXPECT_TRUE(shows(elsewhere[0], elsewhere[1])) << report("two files dropped");
}

TEST_F(DropAndPaste, AFolderDroppedIsListedInBothListsAndFollowed) {
    ASSERT_EQ(dropAt(pictureX, pictureY, XdndSource::fileUri(other) + "\r\n"), 1);
    grab("folder dropped", [&] { return shows(elsewhere[0], elsewhere[1]); });
    EXPECT_TRUE(shows(elsewhere[0], elsewhere[1])) << report("a folder dropped");
    // Followed: a picture added shows in the lists, and the next base is it.
    const Picture added{"e.png", 60, 60, {250, 250, 250, 255}};
    ASSERT_TRUE(writePictureFile(other + "/e.png", added.w, added.h, [&](int, int) { return added.colour; }));
    // Pictures decode beside the window, so the two steps' pictures show in
    // their own time: each try waits for the new one before stepping back.
    for (int attempt = 0; attempt < 20 && !near(baseThumb(), added.colour, 6); ++attempt) {
        pauseMs(200);
        key("Right");
        key("Right");
        grab("followed", [&] { return near(baseThumb(), added.colour, 6); });
        if (!near(baseThumb(), added.colour, 6)) {
            key("Left");
            key("Left");
        }
    }
    EXPECT_TRUE(near(baseThumb(), added.colour, 6)) << report("the folder's new picture");
}

TEST_F(DropAndPaste, AnHttpUriIsRefusedWithAMessage) {
    EXPECT_EQ(dropAt(pictureX, pictureY, "http://example.org/picture.png\r\n"), 0);
    EXPECT_TRUE(stderrHas("only files of this computer can be dropped, not http://example.org/picture.png"))
        << app->stderrText();
    grab("refused", [&] { return shows(inFolder[0], inFolder[1]); });
    EXPECT_TRUE(shows(inFolder[0], inFolder[1])) << report("after the refusal");
}

namespace {

// A picture whose PNG is larger than one step of a transfer (so it goes in
// INCR steps): colours that do not repeat.
Rgba noise(int x, int y) {
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
    v ^= v >> 13;
    v *= 3266489917u;
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255};
}
constexpr int noiseW = 600, noiseH = 600;  // 1 MB of pixels; it fits the picture area

// Whether someone holds the CLIPBOARD on `displayName`.
bool clipboardHeld(const std::string& displayName) {
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d) return false;
    const bool held = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)) != None;
    XCloseDisplay(d);
    return held;
}

}  // namespace

TEST_F(DropAndPaste, CtrlCPutsThePngOfTheExportOnTheClipboard) {
    ASSERT_TRUE(writePictureFile(other + "/noise.png", noiseW, noiseH, noise));
    ASSERT_GT(fs::file_size(other + "/noise.png"), size_t(1) << 20) << "too small to need INCR";
    ASSERT_EQ(dropAt(pictureX, pictureY, uriOf("noise.png") + uriOf("d.png")), 1);
    grab("noise", [&] { return near(blendThumb(), elsewhere[1].colour, 6); });
    key("bracketright");  // the next mode after Normal, so that both pictures count
    key("ctrl+c");
    ASSERT_TRUE(stderrHas("Copied the blend (600 x 600) to the clipboard", 60000)) << app->stderrText();
    const std::string pasted = workDir + "/pasted.png";
    SpawnOptions onDisplay;
    onDisplay.environment = {"DISPLAY=" + display.displayName()};
    ChildProcess xclip({"/bin/sh", "-c", "exec xclip -selection clipboard -t image/png -o > '" + pasted + "'"},
                       onDisplay);
    ASSERT_TRUE(xclip.wait(30000));
    EXPECT_EQ(xclip.exitCode(), 0);

    key("e");
    std::string file;
    for (int waited = 0; waited < 60000 && file.empty(); waited += 100) {
        for (const std::string& line : app->stdoutLines())
            if (line.rfind("Exported ", 0) == 0) file = line.substr(9);
        pauseMs(100);
    }
    ASSERT_FALSE(file.empty()) << testing::PrintToString(app->stdoutLines());
    const RgbaPicture exported = readPictureFile(file);
    const RgbaPicture copied = readPictureFile(pasted);
    ASSERT_EQ(copied.width, noiseW);
    ASSERT_EQ(copied.height, noiseH);
    EXPECT_TRUE(copied.pixels == exported.pixels) << "the copy is not the export's picture";
    EXPECT_EQ(readFile(pasted), readFile(file));
    quitLeavingNothing();
}

TEST_F(DropAndPaste, APngOnTheClipboardIsPastedAsTheBaseAndAFileAsTheBlend) {
    ASSERT_TRUE(writePictureFile(other + "/noise.png", noiseW, noiseH, noise));
    SpawnOptions onDisplay;
    onDisplay.environment = {"DISPLAY=" + display.displayName()};
    {
        ChildProcess xclip({"xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", other + "/noise.png"},
                           onDisplay);
        for (int waited = 0; waited < 10000 && !clipboardHeld(display.displayName()); waited += 50) pauseMs(50);
        key("ctrl+v");
        const Picture pastedNoise{"noise.png", noiseW, noiseH, {}};
        grab("pasted", [&] { return baseIs(pastedNoise) && !near(baseThumb(), inFolder[0].colour, 30); });
        EXPECT_TRUE(baseIs(pastedNoise)) << report("a PNG pasted");
        EXPECT_TRUE(near(blendThumb(), inFolder[1].colour, 6)) << report("a PNG pasted");
        EXPECT_TRUE(stderrHas("Pasted the clipboard's picture as the base")) << app->stderrText();
    }
    {
        std::ofstream(other + "/list.txt") << "# copied\r\n" << uriOf("d.png");
        ChildProcess xclip({"xclip", "-quiet", "-selection", "clipboard", "-t", "text/uri-list", "-i", other + "/list.txt"},
                           onDisplay);
        pauseMs(300);
        for (int waited = 0; waited < 10000 && !clipboardHeld(display.displayName()); waited += 50) pauseMs(50);
        key("ctrl+shift+v");
        grab("pasted file", [&] { return near(blendThumb(), elsewhere[1].colour, 6); });
        EXPECT_TRUE(near(blendThumb(), elsewhere[1].colour, 6)) << report("a file pasted as the blend");
    }
    quitLeavingNothing();
}

// After each, the viewer is told, still runs, and takes the next drop.
TEST_F(DropAndPaste, HostileSourcesAndHoldersNeitherHangNorEndTheViewer) {
    {
        XdndSource silent(display.displayName(), window);
        silent.enter();
        ASSERT_EQ(silent.moveTo(pictureX, pictureY), 1);
        EXPECT_EQ(silent.drop("", XdndSource::Serve::never, 30000), 0);
        EXPECT_TRUE(stderrHas("Nothing dropped: the dropped files did not come")) << app->stderrText();
    }
    {
        std::string list = uriOf("c.png");
        for (int i = 0; i < 99999; ++i) list += "file:///nowhere/picture-" + std::to_string(i) + ".png\r\n";
        ASSERT_EQ(dropAt(pictureX, pictureY, list), 1);
        grab("flood", [&] { return near(baseThumb(), elsewhere[0].colour, 6); });
        EXPECT_TRUE(near(baseThumb(), elsewhere[0].colour, 6)) << report("100,000 files dropped");
        EXPECT_TRUE(stderrHas("Only the first two of the files dropped are shown")) << app->stderrText();
    }
    {
        ClipboardHolder dying(display.displayName(), "image/png", std::string(1 << 20, 'x'), 3);
        ASSERT_TRUE(dying.holding());
        key("ctrl+v");
        EXPECT_TRUE(stderrHas("Nothing pasted from the clipboard: its holder stopped sending it", 30000))
            << app->stderrText();
        EXPECT_TRUE(dying.died());
    }
    EXPECT_TRUE(app->running());
    ASSERT_EQ(dropAt(pictureX, pictureY, uriOf("d.png")), 1);
    grab("after all", [&] { return near(baseThumb(), elsewhere[1].colour, 6); });
    EXPECT_TRUE(near(baseThumb(), elsewhere[1].colour, 6)) << report("the drop after them");
}
