// The viewer's rules that need no drawing: which part of the base picture
// shows where (fit, zoom steps, actual size, pan, the pointer kept over its
// point), names shortened in their middle, and the key table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ofBaseApp.h"
#include "ofTime.h"
#include "pictureArea.h"
#include "pictureView.h"
#include "startMessage.h"
#include "ofReport.h"
#include "ofOutputQueue.h"
#include "statusStrip.h"
#include "viewerKeys.h"

namespace {

// The area lies away from the origin, so a result that forgets to add or subtract its corner fails
// the checks. Its right and lower edges are at 1280 and 720.
const ofRectangle area(650, 10, 630, 710);

// A view as it is right after its first picture: at fit, with nothing zoomed or panned.
pictureView viewOf(float w, float h) {
    pictureView view;
    view.setArea(area);
    view.setPicture(w, h);
    return view;
}

void expectRect(const ofRectangle& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01);
    EXPECT_NEAR(r.y, y, 0.01);
    EXPECT_NEAR(r.width, w, 0.01);
    EXPECT_NEAR(r.height, h, 0.01);
}

}  // namespace

// The fit scale is the smallest of 630 / w, 710 / h and 1. For 6000 x 4000 that is 0.105 against
// 0.1775, so the width decides and 420 rows show. The 631 wide picture is one pixel too wide and
// already scaled, and the 0 x 0 one gets scale 1 instead of a division by zero.
TEST(PictureView, FitShowsALargePictureWholeWithItsAspectAndOneThatFitsAtItsOwnSize) {
    struct Case { float w, h, scale, shownW, shownH; bool plain; };
    for (const Case& c : {Case{6000, 4000, 0.105f, 630, 420, false}, Case{200, 3000, 710.0f / 3000, 200 * 710.0f / 3000, 710, false},
                          Case{320, 200, 1, 320, 200, true}, Case{16, 16, 1, 16, 16, true}, Case{630, 710, 1, 630, 710, true},
                          Case{631, 10, 630.0f / 631, 630, 10 * 630.0f / 631, false}, Case{0, 0, 1, 0, 0, true}}) {
        const pictureView view = viewOf(c.w, c.h);
        EXPECT_NEAR(view.scale(), c.scale, 1e-4) << c.w << " x " << c.h;
        EXPECT_EQ(view.plain(), c.plain) << c.w << " x " << c.h;
        // The picture starts at the area's top left corner and is not centred, also when it is
        // smaller than the area.
        expectRect(view.screenRect(), 650, 10, c.shownW, c.shownH);
        expectRect(view.sourceRect(), 0, 0, c.w, c.h);
        EXPECT_FALSE(view.canPan());
    }
}

TEST(PictureView, ZoomStepsAreTheSquareRootOfTwoFromFitToSixteenTimes) {
    pictureView view = viewOf(6000, 4000);
    view.zoomOut();
    EXPECT_TRUE(view.fitting()) << "no smaller than the fit";
    view.zoomIn();
    EXPECT_NEAR(view.scale(), 0.105f * std::sqrt(2.0f), 1e-4);
    view.zoomOut();
    EXPECT_TRUE(view.fitting());
    // About fifteen steps lead from 0.105 to 16, so forty run well into the upper limit, which
    // must hold exactly.
    for (int i = 0; i < 40; ++i) view.zoomIn();
    EXPECT_FLOAT_EQ(view.scale(), 16);
    view.fit();
    EXPECT_TRUE(view.fitting());
    expectRect(view.sourceRect(), 0, 0, 6000, 4000);
    // A small picture zooms from its own size.
    pictureView icon = viewOf(16, 16);
    icon.zoomIn();
    icon.zoomIn();
    // Two steps of the square root of two double the size, 16 to 32 on the screen.
    EXPECT_NEAR(icon.scale(), 2, 1e-4);
    expectRect(icon.screenRect(), 650, 10, 32, 32);
    EXPECT_FALSE(icon.plain());
}

TEST(PictureView, TheWheelKeepsThePicturePointUnderThePointer) {
    pictureView view = viewOf(6000, 4000);
    view.zoomIn();
    const float px = 800, py = 200;
    // Turns a screen point into a picture point: the distance from the area's corner divided by
    // the scale, added to the first picture point shown. This holds because the picture is drawn
    // from that corner.
    auto pointUnder = [&](float x, float y) {
        const ofRectangle s = view.sourceRect();
        return std::make_pair(s.x + (x - area.x) / view.scale(), s.y + (y - area.y) / view.scale());
    };
    const auto before = pointUnder(px, py);
    view.zoomAt(2, px, py);
    const auto after = pointUnder(px, py);
    EXPECT_NEAR(after.first, before.first, 0.5);
    EXPECT_NEAR(after.second, before.second, 0.5);
    // Zooming out by far more than was zoomed in ends at the fit, not below it.
    view.zoomAt(-10, px, py);
    EXPECT_TRUE(view.fitting());
}

// Where the picture area lies: beside the panel, in its place at the start,
// moved to either side or folded; the area is never empty.
TEST(PictureArea, IsThePartOfTheWindowThePanelLeaves) {
    struct Case {
        const char* name;
        ofRectangle panel;
        bool open;
        float windowW, windowH;
        ofRectangle area;
    };
    const Case cases[] = {
        {"in its place", {10, 10, 570, 680}, true, 1280, 720, {650, 10, 630, 710}},
        {"in its place, resized", {10, 10, 570, 680}, true, 800, 500, {650, 10, 150, 490}},
        {"folded", {10, 10, 570, 20}, false, 1280, 720, {0, 0, 1280, 720}},
        {"moved to the right", {700, 10, 570, 680}, true, 1280, 720, {0, 10, 630, 710}},
        {"moved a little", {100, 10, 570, 680}, true, 1280, 720, {740, 10, 540, 710}},
        {"over a tiny window", {10, 10, 570, 680}, true, 300, 5, {0, 10, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(pictureAreaBeside(c.panel, c.open, c.windowW, c.windowH), c.area.x, c.area.y, c.area.width,
                   c.area.height);
    }
}

// Zoomed in around a point with the picture shorter than the area, and out
// again: the point stays across and down, where the picture cannot fill the
// area; a drag may bring it back but not push it further out.
TEST(PictureView, TheWheelKeepsThePointAlsoWhereThePictureIsShorterThanTheArea) {
    pictureView view = viewOf(1000, 500);  // fit 0.63: 630 x 315
    const float px = 800, py = 104;
    auto pointUnder = [&] {
        const ofRectangle s = view.sourceRect();
        return std::make_pair(s.x + (px - area.x) / view.scale(), s.y + (py - area.y) / view.scale());
    };
    const auto start = pointUnder();
    for (const int steps : {1, 1, 1, 1, -1, -1, -1}) {
        view.zoomAt(steps, px, py);
        EXPECT_NEAR(pointUnder().first, start.first, 0.5) << steps;
        EXPECT_NEAR(pointUnder().second, start.second, 0.5) << steps;
    }
    // At 0.89 the picture is 445 rows high and starts above the area.
    ASSERT_GT(view.sourceRect().y, 0);
    const float above = view.sourceRect().y;
    view.pan(0, -20);
    EXPECT_FLOAT_EQ(view.sourceRect().y, above) << "pushed further out";
    view.pan(0, 20);
    EXPECT_LT(view.sourceRect().y, above);
    view.zoomAt(-1, px, py);
    EXPECT_TRUE(view.fitting());
}

TEST(PictureView, PanMovesWithThePointerAndStopsAtThePicturesEdges) {
    pictureView view = viewOf(6000, 4000);
    EXPECT_FALSE(view.pan(10, 10)) << "nothing to move at fit";
    view.actualSize();
    EXPECT_FLOAT_EQ(view.scale(), 1);
    EXPECT_TRUE(view.canPan());
    // Actual size keeps the middle of what showed, picture (3000, 2000),
    // where it showed: at (965, 220), the middle of the 630 x 420 fit.
    const ofRectangle middle = view.sourceRect();
    // At scale 1 a screen distance is the same number of picture pixels, so 965 - 650 = 315 and
    // 220 - 10 = 210 are added to the source corner.
    EXPECT_NEAR(middle.x + 315, 3000, 1);
    EXPECT_NEAR(middle.y + 210, 2000, 1);
    EXPECT_TRUE(view.pan(-100, 50));
    // The picture follows the pointer, so the source moves the other way: 100 to the left on the
    // screen shows what lies 100 further right.
    EXPECT_NEAR(view.sourceRect().x, middle.x + 100, 0.01);
    EXPECT_NEAR(view.sourceRect().y, middle.y - 50, 0.01);
    view.pan(1e6f, 1e6f);
    expectRect(view.sourceRect(), 0, 0, 630, 710);
    view.pan(-1e6f, -1e6f);
    // The last corner that still fills the area is the picture's size less the area's, here (5370,
    // 3290).
    expectRect(view.sourceRect(), 6000 - 630, 4000 - 710, 630, 710);
    expectRect(view.screenRect(), 650, 10, 630, 710);
    // A tall picture zoomed to the area's width moves up and down only.
    pictureView tall = viewOf(200, 3000);
    tall.actualSize();
    // At 200 wide there is no room to move sideways, so x stays at 0; pan still returns true
    // because y moved.
    EXPECT_TRUE(tall.pan(-50, -100));
    EXPECT_FLOAT_EQ(tall.sourceRect().x, 0);
    EXPECT_GT(tall.sourceRect().y, 0);
}

TEST(PictureView, ANewPictureSizeStartsAtFitAndTheSameSizeKeepsTheView) {
    pictureView view = viewOf(6000, 4000);
    view.zoomIn();
    view.setPicture(6000, 4000);
    EXPECT_FALSE(view.fitting());
    // The sides are swapped, so the pixel count is the same and only a comparison of width and
    // height notices the new size.
    view.setPicture(4000, 6000);
    EXPECT_TRUE(view.fitting());
}

TEST(StatusStrip, LongNamesAreShortenedInTheirMiddle) {
    struct Case { const char* text; size_t max; const char* shown; };
    // Three of the allowed characters go to the dots and the front gets the odd one: 18 leaves 15,
    // split into 8 and 7. With a limit of 3 nothing would remain beside the dots, so the name is
    // simply cut.
    for (const Case& c : {Case{"IMG_20240101_0815.jpg", 30, "IMG_20240101_0815.jpg"},
                          Case{"IMG_20240101_120000_0815.jpg", 18, "IMG_2024...815.jpg"},
                          Case{"abcdefgh", 7, "ab...gh"}, Case{"abcdefgh", 3, "abc"}, Case{"", 5, ""}})
        EXPECT_EQ(statusStrip::shortenMiddle(c.text, c.max), c.shown) << c.text;
}

// A line too long for the strip breaks between its parts, never inside one,
// and a second line too long loses its end, not its beginning.
TEST(StatusStrip, ALongLineBreaksAtSpacesBetweenItsPartsAndKeepsWhatEachBeginsWith) {
    struct Case {
        const char* text;
        size_t fits;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"short", 20, {"short"}},
        {"aurora.png 400 x 300 (base and blend)  Normal 1.00  110 %", 54,
         {"aurora.png 400 x 300 (base and blend)  Normal 1.00", "110 %"}},
        {"Base a.png 4 x 3  Blend b.png 4 x 3  Normal 1.00  25 %", 30, {"Base a.png 4 x 3", "Blend b.png 4 x 3  Normal 1..."}},
        {"Shader not rebuilt, the previous one stays:  0:30(43): error: syntax error, unexpected NEW_IDENTIFIER", 60,
         {"Shader not rebuilt, the previous one stays:", "0:30(43): error: syntax error, unexpected NEW_IDENTIFIER"}},
        {"Could not load a-name-without-any-space-at-all.png", 20, {"Could not load", "a-name-without-an..."}},
        {"nospaceatall-longer-than-the-strip", 10, {"nospace..."}},
    };
    for (const Case& c : cases) EXPECT_EQ(statusStrip::lines(c.text, c.fits), c.lines) << c.text;
}

TEST(StatusStrip, AMessageShowsForSixSecondsAndSaysWhenItGoes) {
    uint64_t now = 1000;
    ofSetClockForTesting([&] { return now; });
    statusStrip strip;
    EXPECT_FALSE(strip.visible());
    EXPECT_EQ(strip.expiresAtMillis(), 0u);
    strip.receiveReports();
    testing::internal::CaptureStderr();
    ofReport(ofReportKind::message, OF_LOG_ERROR, "Could not load a.png: damaged", "Could not load a.png: damaged");
    ofReport(ofReportKind::message, OF_LOG_NOTICE, "Settings saved to x", "Settings saved to x");
    ofStandardErrorQueue().drain(5000);  // written by the queue's thread
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "OF_ERROR: Could not load a.png: damaged\nOF_NOTICE: Settings saved to x\n");
    EXPECT_TRUE(strip.visible());
    EXPECT_EQ(strip.text(), "Settings saved to x");
    EXPECT_EQ(strip.expiresAtMillis(), 7000u);
    now = 6999;
    EXPECT_TRUE(strip.visible());
    now = 7000;
    EXPECT_FALSE(strip.visible());
    ofSetClockForTesting({});
}

TEST(ViewerKeys, EveryKeyOfTheTableHasOneRowAndTheListShowsEachRow) {
    std::set<int> seen;
    for (const viewerKey& row : viewerKeys())
        for (int key : row.keys) EXPECT_TRUE(seen.insert(key).second) << "key " << key << " in two rows";
    for (int key : {OF_KEY_LEFT, OF_KEY_RIGHT, OF_KEY_UP, OF_KEY_DOWN, int('['), int(']'), int('+'), int('-'), int('1'),
                    int('0'), int('f'), int('i'), OF_KEY_F1, int('?'), ofControlKey('c'), ofControlKey('v'),
                    ofShiftControlKey('v')})
        EXPECT_NE(findViewerKey(key), nullptr) << key;
    EXPECT_EQ(findViewerKey('0'), findViewerKey('f'));
    EXPECT_EQ(findViewerKey(OF_KEY_F1), findViewerKey('?'));
    EXPECT_EQ(findViewerKey(27), nullptr) << "Escape is the framework's";
    EXPECT_EQ(findViewerKey('z'), nullptr);
    EXPECT_NE(findViewerKey(ofControlKey('v')), findViewerKey(ofShiftControlKey('v')));
    const std::vector<std::string> lines = keyListLines();
    EXPECT_EQ(lines.size(), viewerKeys().size() + 2);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 81u) << line;
}

TEST(StartMessage, TellsWhereAnInstalledCopyOrAFolderReadsItsPicturesAndKeepsItsSettings) {
    const std::vector<std::string> readme = {"- save keeps the values in data/controlPanelSettings.xml;",
                                             "Put your own pictures into data/images/. Escape quits the program.", ""};
    // A copy with its own data/, started without FOLDER: the text as it is.
    dataPlaces own;
    own.root = "/home/u/quorvane";
    // With neither an installed copy nor a pictures folder the readme comes back unchanged,
    // without lines about places.
    EXPECT_EQ(startMessageFor(readme, own, "/home/u"), readme);

    dataPlaces installed;
    installed.root = "/usr/share/quorvane";
    installed.installed = true;
    installed.settingsFile = "/home/u/.config/quorvane/controlPanelSettings.xml";
    // Both readme lines that speak of data/ are replaced, since they would be wrong for an
    // installed copy, and the home folder at the start of the settings path is shortened to a
    // tilde.
    EXPECT_EQ(startMessageFor(readme, installed, "/home/u"),
              (std::vector<std::string>{"- save keeps the values in the settings file named below;",
                                        "Start quorvane FOLDER to see your own pictures. Escape quits the program.", "",
                                        "Pictures are read from /usr/share/quorvane/data/images/",
                                        "Settings are saved to ~/.config/quorvane/controlPanelSettings.xml", ""}));

    dataPlaces folder = own;
    folder.imagesFolder = "/home/u/Pictures/";
    const std::vector<std::string> shown = startMessageFor(readme, folder, "");
    // Three readme lines, the two places and a closing empty line. ASSERT stops here on a shorter
    // result, before the indexing below could run past its end.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], readme[0]) << "the settings stay where the readme says";
    EXPECT_EQ(shown[3], "Pictures are read from /home/u/Pictures/");
    // The home folder is passed as empty, so nothing is shortened and the full path shows.
    EXPECT_EQ(shown[4], "Settings are saved to /home/u/quorvane/data/controlPanelSettings.xml");
    for (const std::string& line : startMessageFor(readme, installed, std::string(300, 'x'))) EXPECT_LE(line.size(), 81u);
}
