// The viewer as the end-to-end tests drive it (see viewerSession.h).
#include "viewerSession.h"

#include <filesystem>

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
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    app.reset();
    window.clear();
    app = std::make_unique<AppProcess>(binary.empty() ? binaryPath("quorvane") : binary, cwd.empty() ? workDir : cwd,
                                       display, options);
    ASSERT_TRUE(app->started());
    window = app->waitForWindow(viewerWindowTitle);
    ASSERT_FALSE(window.empty()) << "no window titled \"" << viewerWindowTitle << "\"";
}

void ViewerSession::hideOverlay() {
    // The overlay darkens the window's grey 127 to 63; the tab is grey 22.
    grab("overlay", [&] { return isGrey(at(1200, 650), 63); });
    key("space");
    grab("start", [&] { return isGrey(at(1200, 650), 127, 0) && isGrey(at(300, 650), 22); });
    ASSERT_TRUE(isGrey(at(300, 650), 22)) << "no panel: " << describe(at(300, 650));
}

void ViewerSession::quit() {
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
