// The viewer at rest and under a continuous change, end to end: with nothing
// happening it shows no frame at all, yet its window keeps the right pixels
// through what makes an X window lose them (unmapped and mapped again,
// covered by another window, resized); a dragged slider still gets frames
// all along. Its frame log (ViewerSession::settle) says when frames are
// shown.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

constexpr int windowW = 1280, windowH = 720;

class Resting : public ViewerTest {
protected:
    Screenshot steady;  ///< the window at rest, before anything is done to it

    void start() {
        ASSERT_NO_FATAL_FAILURE(copyData());
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
        ASSERT_TRUE(settle());
        grab("steady");
        steady = shot;
    }

    /// Pixels of the window that differ from the steady screenshot.
    size_t differences() const {
        size_t n = 0;
        for (int y = 0; y < windowH; ++y)
            for (int x = 0; x < windowW; ++x) n += !(at(x, y) == steady.at(x, y));
        return n;
    }

    /// Waits for a frame after the `before`-th and for the rest after it.
    void waitForFrameAfter(long long before) {
        for (int i = 0; i < 500 && framesShown() <= before; ++i) pauseMs(10);
        EXPECT_GT(framesShown(), before) << "no frame was shown";
        EXPECT_TRUE(settle());
    }

    /// The window shows the steady pixels again (screenshots until it does).
    void expectSteadyPixels(const std::string& name) {
        grab(name, [&] { return differences() == 0; });
        EXPECT_EQ(differences(), 0u) << name;
    }
};

/// An X window of another client over the viewer's, shown, then closed.
void coverAndUncover(const std::string& displayName) {
    Display* x = XOpenDisplay(displayName.c_str());
    ASSERT_NE(x, nullptr);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    const Window cover = XCreateWindow(x, DefaultRootWindow(x), 300, 50, 700, 500, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    pauseMs(300);
    XDestroyWindow(x, cover);
    XSync(x, False);
    XCloseDisplay(x);
}

}  // namespace

TEST_F(Resting, AtRestNoFrameIsShownAndThePixelsStayRightThroughUnmapCoverAndResize) {
    ASSERT_NO_FATAL_FAILURE(start());
    const long long atRest = framesShown();
    pauseMs(3000);
    EXPECT_EQ(framesShown(), atRest) << "frames were shown with nothing happening";

    display.xdotool("windowunmap --sync " + window);
    display.xdotool("windowmap --sync " + window);
    waitForFrameAfter(atRest);
    expectSteadyPixels("mapped-again");

    long long before = framesShown();
    ASSERT_NO_FATAL_FAILURE(coverAndUncover(display.displayName()));
    waitForFrameAfter(before);
    expectSteadyPixels("uncovered");

    before = framesShown();
    display.xdotool("windowsize --sync " + window + " 900 500");
    display.xdotool("windowsize --sync " + window + " 1280 720");
    waitForFrameAfter(before);
    expectSteadyPixels("resized-back");

    // And at rest again.
    before = framesShown();
    pauseMs(1000);
    EXPECT_EQ(framesShown(), before);
    quit();
}

// Frames come all through a drag, not only at its end. The rate itself (30 a
// second, none later than 40 ms) is measured in idleFrameBench; here, where
// many tests share the machine, a frame at least every quarter second.
TEST_F(Resting, ASliderDraggedForASecondAndAHalfGetsFramesAllAlong) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string moves = "mousemove --window " + window + " " + std::to_string(barX + 20) + " " +
                        std::to_string(barMidY) + " mousedown 1";
    for (int step = 0; step < 150; ++step)
        moves += " sleep 0.01 mousemove --window " + window + " " + std::to_string(barX + 20 + step) + " " +
                 std::to_string(barMidY);
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const long long startedAt = now();
    display.xdotool(moves);
    const long long endedAt = now();
    display.xdotool("mouseup 1");
    ASSERT_TRUE(settle());

    std::vector<long long> during;
    for (long long t : frameTimes())
        if (t >= startedAt + 100 && t <= endedAt) during.push_back(t);
    ASSERT_GE(during.size(), 2u);
    long long longestGap = during.front() - (startedAt + 100);
    for (size_t i = 1; i < during.size(); ++i) longestGap = std::max(longestGap, during[i] - during[i - 1]);
    longestGap = std::max(longestGap, endedAt - during.back());
    EXPECT_LE(longestGap, 250) << during.size() << " frames in " << endedAt - startedAt << " ms";
    // The bar followed the pointer to its last place.
    grab("dragged", [&] { return isGrey(at(barX + 150, barMidY), foregroundGrey); });
    EXPECT_TRUE(isGrey(at(barX + 150, barMidY), foregroundGrey)) << describe(at(barX + 150, barMidY));
    quit();
}
