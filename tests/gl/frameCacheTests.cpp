// The viewer's frames with the frame cache against frames drawn anew every
// turn: two copies of the application on the bundled data take the same
// inputs (keys, presses, drags, releases on every kind of control) and every
// frame of the one that caches must equal the other's pixel for pixel, at
// rest and on the turn right after each input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capturedOutput.h"
#include "glTestSupport.h"
#include "ofGraphics.h"
#include "ofTime.h"
#include "tempFolder.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

class FrameCache : public PictureGlTest {
protected:
    TempFolder folder;
    const std::string& root = folder.root;
    std::optional<WorkingDirectory> inRoot;
    uint64_t now = 1000;
    std::unique_ptr<testApp> cached, fresh;

    void SetUp() override {
        PictureGlTest::SetUp();
        fs::copy(std::string(QUORVANE_SOURCE_DIR) + "/data", root + "/data", fs::copy_options::recursive);
        fs::remove(root + "/data/controlPanelSettings.xml");
        inRoot.emplace(root);
        ASSERT_TRUE(inRoot->entered());
        ofSetClockForTesting([this] { return now; });
        CapturedOutput quiet;
        cached = std::make_unique<testApp>();
        fresh = std::make_unique<testApp>();
        fresh->setFrameCache(false);
        for (testApp* app : {cached.get(), fresh.get()}) {
            app->setup();
            ASSERT_TRUE(app->waitForPictures(30000));
            app->update();
        }
    }
    void TearDown() override {
        ofSetClockForTesting(nullptr);
        inRoot.reset();
        PictureGlTest::TearDown();
    }

    // One turn of the main loop; the frame it drew.
    static std::vector<Rgba> turn(testApp& app) {
        app.update();
        ofBeginFrame(testWindowWidth, testWindowHeight);
        app.draw();
        return readPixels(0, 0, testWindowWidth, testWindowHeight);
    }

    // Both copies take the input, then turns follow; every frame must match.
    void expectSameFrames(const std::string& what, const std::function<void(testApp&)>& input, int turns = 3) {
        input(*cached);
        input(*fresh);
        // A picture picked decodes beside the window: both show it from the
        // same turn on.
        EXPECT_TRUE(cached->waitForPictures(30000) && fresh->waitForPictures(30000)) << what;
        now += 100;
        for (int t = 0; t < turns; ++t) {
            const std::vector<Rgba> a = turn(*cached), b = turn(*fresh);
            size_t differing = 0, first = 0;
            for (size_t i = 0; i < a.size(); ++i)
                if (!(a[i] == b[i]) && differing++ == 0) first = i;
            EXPECT_EQ(differing, 0u) << what << ", turn " << t << ": first difference at ("
                                     << first % testWindowWidth << ", " << first / testWindowWidth << "): "
                                     << a[first] << " cached, " << b[first] << " drawn anew";
            if (differing) saveFrame("/tmp/quorvane-frame-cache-" + std::to_string(t) + ".png");
        }
    }
};

}  // namespace

TEST_F(FrameCache, EveryFrameEqualsTheOneDrawnAnewThroughAllStatesAndInputs) {
    auto press = [](int x, int y, int button = 0) { return [=](testApp& app) { app.mouseDown(x, y, button); }; };
    auto drag = [](int x, int y, int button = 0) { return [=](testApp& app) { app.mouseDrag(x, y, button); }; };
    auto release = [](testApp& app) { app.mouseUp(); };
    auto nothing = [](testApp&) {};

    expectSameFrames("the overlay shown at rest", nothing, 4);
    expectSameFrames("a key hides the overlay", [](testApp& app) { app.keyDown('a'); });
    expectSameFrames("at rest", nothing, 4);
    // The contrast slider: a press, a coarse drag, a fine drag, releases.
    expectSameFrames("contrast pressed", press(450, 110));
    expectSameFrames("contrast dragged", drag(500, 112));
    expectSameFrames("contrast released", release);
    expectSameFrames("brightness pressed with another button", press(460, 154, 2));
    expectSameFrames("brightness dragged finely", drag(560, 154, 2));
    expectSameFrames("brightness released", release);
    // The drop-down opened, a mode chosen, opened again and folded elsewhere.
    expectSameFrames("drop-down pressed", press(450, 245));
    expectSameFrames("drop-down released open", release);
    expectSameFrames("Multiply chosen", press(450, 238 + 3 * 15 + 7));
    expectSameFrames("released after the choice", release);
    expectSameFrames("drop-down opened again", press(450, 245));
    expectSameFrames("released", release);
    expectSameFrames("pressed elsewhere", press(500, 650));
    expectSameFrames("folded without a choice", release);
    // A file picked in "Blend Chooser" with a double click, then scrolled.
    expectSameFrames("a row clicked", press(260, 331));
    expectSameFrames("released", release);
    expectSameFrames("the same row clicked again", press(260, 331));
    expectSameFrames("picked", release);
    expectSameFrames("scroll bar pressed", press(214, 300));
    expectSameFrames("scroll bar dragged", drag(214, 600));
    expectSameFrames("scroll bar released", release);
    // Minimised and back, then the box dragged by its title bar.
    expectSameFrames("minimised", press(566, 19));
    expectSameFrames("released", release);
    expectSameFrames("restored", press(566, 19));
    expectSameFrames("released", release);
    expectSameFrames("title bar pressed", press(300, 20));
    expectSameFrames("box dragged", drag(340, 60));
    expectSameFrames("box released", release);
    expectSameFrames("at rest after everything", nothing, 4);
}
