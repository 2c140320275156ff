// The framework in a real window: real X key and mouse events (xdotool) reach
// the hooks with window coordinates and button numbers; Escape ends the
// process with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "e2eSupport.h"

namespace {

class InputProbe : public ::testing::Test {
protected:
    VirtualDisplay display;
    std::string workDir = makeTempDir();
    std::unique_ptr<AppProcess> app;
    std::string window;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startProbe());
        ASSERT_TRUE(app->waitForLine("first frame")) << "no line \"first frame\" within 20 s";
    }

    // Starts the probe and waits until its window shows.
    void startProbe() {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        app = std::make_unique<AppProcess>(binaryPath("tests/inputProbe"), workDir, display);
        ASSERT_TRUE(app->started());
        window = app->waitForWindow("input probe");
        ASSERT_FALSE(window.empty()) << "no visible window titled \"input probe\" showed within 20 s; standard error:\n"
                                     << app->stderrText();
    }

    // Lines printed after the start-up lines, once `count` of them arrived.
    std::vector<std::string> eventLines(size_t count) {
        app->waitForLines(2 + count, 10000);
        auto lines = app->stdoutLines();
        return std::vector<std::string>(lines.begin() + std::min<size_t>(2, lines.size()), lines.end());
    }
};

}  // namespace

TEST_F(InputProbe, StartsWithTheWindowSizeAndDrawsInPixelCoordinates) {
    auto lines = app->stdoutLines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "setup 1280x720");
    const Rgba yellow{255, 255, 0, 255};
    Screenshot screen = display.screenshotWhen([&](const Screenshot& s) { return s.at(100, 100) == yellow; });
    ASSERT_EQ(screen.width, 1920);
    auto at = [&](int x, int y) { return screen.at(x, y); };
    // The window sits at the screen's top-left corner (no window manager).
    EXPECT_EQ(at(100, 100), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(at(149, 149), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(at(150, 150), (Rgba{40, 90, 160, 255}));
    EXPECT_EQ(at(99, 100), (Rgba{40, 90, 160, 255}));
    EXPECT_EQ(at(1279, 719), (Rgba{40, 90, 160, 255}));
    display.saveScreenshot(workDir + "/probe.png");
}

TEST_F(InputProbe, MouseEventsCarryWindowCoordinatesAndButtonsAndReleaseComesInTwoSteps) {
    display.xdotool("mousemove --window " + window + " 200 300");
    pauseMs(100);
    display.xdotool("mousedown 1");
    pauseMs(100);
    display.xdotool("mousemove --window " + window + " 250 320");
    pauseMs(100);
    display.xdotool("mouseup 1");
    pauseMs(100);
    display.xdotool("mousemove --window " + window + " 640 360 click 3");
    auto lines = eventLines(6);
    std::vector<std::string> expected = {"mouseDown 200 300 0", "mouseDrag 250 320 0", "mouseUpAt 250 320 0",
                                         "mouseUp", "mouseDown 640 360 2", "mouseUpAt 640 360 2"};
    lines.resize(std::min(lines.size(), expected.size() + 1));
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);
}

TEST_F(InputProbe, ADragReportsTheButtonStillHeldAfterAnotherWasPressedAndReleased) {
    display.xdotool("mousemove --window " + window + " 200 300");
    pauseMs(100);
    display.xdotool("mousedown 1");
    pauseMs(100);
    display.xdotool("click 3");
    pauseMs(100);
    display.xdotool("mousemove --window " + window + " 260 310");
    pauseMs(100);
    display.xdotool("mouseup 1");
    auto lines = eventLines(7);
    std::vector<std::string> expected = {"mouseDown 200 300 0", "mouseDown 200 300 2", "mouseUpAt 200 300 2",
                                         "mouseUp",             "mouseDrag 260 310 0", "mouseUpAt 260 310 0",
                                         "mouseUp"};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected);
}

TEST_F(InputProbe, KeysArriveAsBytesAndSpecialKeysShiftedBy256ThenEscapeExitsWithZero) {
    display.xdotool("windowfocus --sync " + window);
    // Control with a letter is its control byte; with Shift as well, 512 on.
    display.xdotool("key --delay 50 a Left F1 ctrl+x ctrl+shift+x shift+x");
    // The modifier keys come as special keys of their own (GLUT's 112 to
    // 117), left out here.
    std::vector<std::string> lines;
    for (int waited = 0; waited < 10000 && lines.size() < 6; waited += 50) {
        lines.clear();
        for (const std::string& line : eventLines(0)) {
            const int key = std::atoi(line.c_str() + line.find(' ') + 1);
            if (key < 256 + 112 || key > 256 + 117) lines.push_back(line);
        }
        pauseMs(50);
    }
    std::vector<std::string> expected = {"keyDown 97", "keyDown " + std::to_string(100 + 256),
                                         "keyDown " + std::to_string(1 + 256), "keyDown 24",
                                         "keyDown " + std::to_string(512 + 24), "keyDown 88"};
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);

    display.xdotool("key Escape");
    EXPECT_EQ(app->waitForExit(), 0);
    auto all = app->stdoutLines();
    EXPECT_EQ(all.back(), "keyDown 27");
}

TEST_F(InputProbe, ClosingTheWindowExitsWithZero) {
    display.xdotool("windowclose " + window);
    EXPECT_EQ(app->waitForExit(), 0);
}

// A window can be closed at any moment, not only while the program draws it:
// as soon as it shows (the program may still be setting up), after its first
// frame, or while it is hidden (no frames are drawn then, so drawing cannot be
// what notices); destroyed outright, or asked to close with the delete
// message a window manager sends.
struct CloseMoment {
    const char* name;
    bool afterFirstFrame;
    bool hiddenFirst;
    bool asked;  ///< the delete message instead of destroying the window
};
void PrintTo(const CloseMoment& moment, std::ostream* out) { *out << moment.name; }

class ClosingTheWindow : public InputProbe, public ::testing::WithParamInterface<CloseMoment> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startProbe()); }
};

TEST_P(ClosingTheWindow, ExitsWithZero) {
    const CloseMoment& moment = GetParam();
    if (moment.afterFirstFrame) {
        ASSERT_TRUE(app->waitForLine("first frame")) << "no line \"first frame\" within 20 s";
    }
    if (moment.hiddenFirst) display.xdotool("windowunmap --sync " + window);
    if (moment.asked) {
        ASSERT_TRUE(display.askToClose(window));
    } else {
        display.xdotool("windowclose " + window);
    }
    EXPECT_EQ(app->waitForExit(), 0) << app->stderrText();
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingTheWindow,
                         ::testing::Values(CloseMoment{"DestroyedAsSoonAsItShows", false, false, false},
                                           CloseMoment{"DestroyedWhileItIsHidden", true, true, false},
                                           CloseMoment{"AskedAsSoonAsItShows", false, false, true},
                                           CloseMoment{"AskedAfterItsFirstFrame", true, false, true},
                                           CloseMoment{"AskedWhileItIsHidden", true, true, true}),
                         [](const ::testing::TestParamInfo<CloseMoment>& info) { return info.param.name; });

// A display that goes away is a failure, not a close.
TEST_F(InputProbe, LosingTheDisplayExitsWithAFailure) {
    display.stop();
    const int status = app->waitForExit();
    EXPECT_GT(status, 0) << "the program ended with status " << status << " (-1: a signal, or still running)";
}
