// The framework in a real window: real X key and mouse events (xdotool) reach
// the hooks with window coordinates and button numbers; Escape ends the
// process with status 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2eSupport.h"

namespace {

class InputProbe : public ::testing::Test {
protected:
    VirtualDisplay display;
    std::string workDir = makeTempDir();
    std::unique_ptr<AppProcess> app;
    std::string window;

    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        app = std::make_unique<AppProcess>(binaryPath("tests/inputProbe"), workDir, display);
        ASSERT_TRUE(app->started());
        window = app->waitForWindow("input probe");
        ASSERT_FALSE(window.empty()) << "no visible window titled \"input probe\" showed within 20 s; standard error:\n"
                                     << app->stderrText();
        ASSERT_TRUE(app->waitForLine("first frame")) << "no line \"first frame\" within 20 s";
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
    auto lines = eventLines(8);
    std::vector<std::string> expected = {"mouseDown 200 300 0", "mouseDown 200 300 2", "mouseUpAt 200 300 2",
                                         "mouseUp",             "mouseDrag 260 310 0", "mouseUpAt 260 310 0",
                                         "mouseUp"};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected);
}

TEST_F(InputProbe, KeysArriveAsBytesAndSpecialKeysShiftedBy256ThenEscapeExitsWithZero) {
    display.xdotool("windowfocus --sync " + window);
    display.xdotool("key --delay 50 a Left F1");
    auto lines = eventLines(3);
    std::vector<std::string> expected = {"keyDown 97", "keyDown " + std::to_string(100 + 256),
                                         "keyDown " + std::to_string(1 + 256)};
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expected);

    display.xdotool("key Escape");
    EXPECT_EQ(app->waitForExit(), 0);
    auto all = app->stdoutLines();
    EXPECT_EQ(all.back(), "keyDown 27");
}

TEST_F(InputProbe, ClosingTheWindowExitsWithZero) {
    display.xdotool("windowclose " + window);
    EXPECT_EQ(app->waitForExit(), 0);
}
