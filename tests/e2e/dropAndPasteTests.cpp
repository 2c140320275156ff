// Pictures in and out of the viewer the way the desktop moves them, end to
// end: files dragged by an XDND source (written for the tests, Xlib) and
// dropped on the picture, a list or a thumbnail; the blend copied with
// Ctrl+C and read back by xclip; pictures and files put on the clipboard by
// xclip and pasted with Ctrl+V and Ctrl+Shift+V; and hostile sources and
// holders after which the viewer still takes a drop.
#include <gtest/gtest.h>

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

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyData(false));
        for (const Picture& p : inFolder) ASSERT_NO_FATAL_FAILURE(writePicture(p.name, p.w, p.h, [&](int, int) { return p.colour; }));
        fs::create_directory(other);
        for (const Picture& p : elsewhere)
            ASSERT_TRUE(writePictureFile(other + "/" + p.name, p.w, p.h, [&](int, int) { return p.colour; }));
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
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
    for (int attempt = 0; attempt < 50 && !near(baseThumb(), added.colour, 6); ++attempt) {
        pauseMs(200);
        key("Right");
        key("Right");
        grab("followed");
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
