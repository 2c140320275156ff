// The viewer as the end-to-end tests drive it (see viewerSession.h).
#include "viewerSession.h"

#include <filesystem>

#include "viewerScreen.h"

namespace fs = std::filesystem;

void ViewerSession::copyData(bool bundledImages) {
    ASSERT_TRUE(copyTree(sourceDir() + "/data", workDir + "/data")) << workDir;
    if (!bundledImages) {
        std::error_code error;
        fs::remove_all(workDir + "/data/images", error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(fs::create_directory(workDir + "/data/images"));
    }
}

void ViewerSession::writePicture(const std::string& name, int w, int h,
                                 const std::function<Rgba(int x, int y)>& colour) {
    ASSERT_TRUE(writePictureFile(workDir + "/data/images/" + name, w, h, colour)) << name;
}

void ViewerSession::launch(const std::string& binary, const std::string& cwd, bool asCopy) {
    launch(binary, cwd, LaunchOptions{asCopy, {}, {}, {}});
}

void ViewerSession::launch(const std::string& binary, const std::string& cwd, const LaunchOptions& options) {
    ASSERT_TRUE(display.ok()) << "the private virtual display (Xvfb) did not start";
    app.reset();
    window.clear();
    const std::string program = binary.empty() ? binaryPath("quorvane") : binary;
    app = std::make_unique<AppProcess>(program, cwd.empty() ? workDir : cwd, display, options);
    ASSERT_TRUE(app->started()) << "could not start " << program;
    window = app->waitForWindow(viewerWindowTitle, windowWaitMs);
    // Fatal, and every caller passes it on: a test that went on without a
    // window would click nowhere and read screens of nothing.
    if (window.empty()) {
        const bool running = app->running();
        FAIL() << "waited up to " << windowWaitMs / 1000 << " s on display " << display.displayName()
               << " for a visible window titled \"" << viewerWindowTitle << "\" of " << program << "; none showed ("
               << (running ? std::string("the program still runs")
                           : "the program ended with status " + std::to_string(app->exitStatus()))
               << "); its standard error:\n"
               << app->stderrText();
    }
}

void ViewerSession::hideOverlay() {
    grab("overlay", [&] { return isGrey(at(backgroundX, backgroundY), dimmedGrey); });
    key("space");
    grab("start", [&] { return isGrey(at(backgroundX, backgroundY), backgroundGrey, 0) && isGrey(at(tabX, tabY), tabGrey); });
    ASSERT_TRUE(isGrey(at(tabX, tabY), tabGrey)) << "no panel: " << describe(at(tabX, tabY));
}

void ViewerSession::quit() {
    ASSERT_TRUE(app) << "no viewer was started";
    key("Escape");
    EXPECT_EQ(app->waitForExit(), 0);
}

void ViewerSession::grab(const std::string& name, const std::function<bool()>& reached) {
    shot = display.screenshotWhen([&](const Screenshot& candidate) {
        shot = candidate;
        return reached();
    });
    ASSERT_FALSE(shot.pixels.empty());
    display.saveScreenshot(workDir + "/" + name + ".png");
}

int ViewerSession::contrastFillEnd() const {
    int x = barX + 1;
    while (x < barX + barW - 1 && isGrey(at(x, barMidY), foregroundGrey)) ++x;
    return x == barX + 1 ? barX : x;
}

void ViewerSession::key(const std::string& name) {
    display.xdotool("windowfocus --sync " + window);
    display.xdotool("key " + name);
    if (settleMs > 0) pauseMs(settleMs);
}

void ViewerSession::move(int x, int y) {
    display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
}

void ViewerSession::click(int x, int y) {
    display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    if (settleMs > 0) pauseMs(settleMs);
}

void ViewerSession::drag(int x0, int y0, int x1, int y1, int steps) {
    move(x0, y0);
    pauseMs(60);
    display.xdotool("mousedown 1");
    pauseMs(60);
    for (int step = 1; step <= steps; ++step) {
        move(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps);
        pauseMs(40);
    }
    display.xdotool("mouseup 1");
    if (settleMs > 0) pauseMs(settleMs);
}

void ViewerSession::doubleClick(int x, int y, int gapMs) { ::doubleClick(display, window, x, y, gapMs); }
