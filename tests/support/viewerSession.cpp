// The viewer as the end-to-end tests drive it (see viewerSession.h).
#include "viewerSession.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "viewerScreen.h"

namespace fs = std::filesystem;

namespace {

// settle() compares these times with those in the frame log, so both must count milliseconds of
// the same clock.
long long steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The last line of the viewer's frame log: frames shown, when the last was
/// shown, the last input before it, and whether no more frames are due.
struct frameLogLine {
    long long frames = 0, shownAt = 0, lastInput = 0;
    int resting = 0;
    std::string note;  ///< what the program added after the numbers
};

std::vector<frameLogLine> frameLogLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<frameLogLine> lines;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        frameLogLine read;
        if (!(fields >> read.frames >> read.shownAt >> read.lastInput >> read.resting)) continue;
        std::getline(fields >> std::ws, read.note);
        lines.push_back(read);
    }
    return lines;
}

// Without a log or a full line this gives zero frames, which settle() takes as not yet settled.
frameLogLine lastFrameLogLine(const std::string& path) {
    const std::vector<frameLogLine> lines = frameLogLines(path);
    return lines.empty() ? frameLogLine{} : lines.back();
}

}  // namespace

void ViewerSession::copyData(bool bundledImages) {
    ASSERT_TRUE(copyTree(sourceDir() + "/data", workDir + "/data")) << workDir;
    if (!bundledImages) {
        std::error_code error;
        fs::remove_all(workDir + "/data/images", error);
        ASSERT_FALSE(error) << error.message();
        // The emptied folder is made again because writePicture() saves into it.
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
    // Cleared before anything can fail, so that a failed launch leaves no window of an earlier one
    // to click on.
    window.clear();
    const std::string program = binary.empty() ? binaryPath("quorvane") : binary;
    LaunchOptions withFrameLog = options;
    // A log left by an earlier launch could end in a resting line, and settle() would accept it
    // before the new viewer had shown a frame.
    fs::remove(workDir + "/frames.log");
    withFrameLog.environment.push_back("QUORVANE_FRAME_LOG=" + workDir + "/frames.log");
    // With no input sent yet, settle() needs only a resting line whose frame is no older than its
    // input.
    inputSentAt = 0;
    app = std::make_unique<AppProcess>(program, cwd.empty() ? workDir : cwd, display, withFrameLog);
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
    // Both spots must be right: the background free of the overlay's darkening, with no tolerance,
    // and the panel's tab drawn.
    grab("start", [&] { return isGrey(at(backgroundX, backgroundY), backgroundGrey, 0) && isGrey(at(tabX, tabY), tabGrey); });
    // grab() does not report whether its condition was met, so the tab is checked again on the
    // picture it kept.
    ASSERT_TRUE(isGrey(at(tabX, tabY), tabGrey)) << "no panel: " << describe(at(tabX, tabY));
}

void ViewerSession::quit() {
    ASSERT_TRUE(app) << "no viewer was started";
    // No frame follows Escape: nothing to settle.
    const int settleAfterKeys = settleMs;
    settleMs = 0;
    key("Escape");
    settleMs = settleAfterKeys;
    EXPECT_EQ(app->waitForExit(), 0);
}

void ViewerSession::noteInputSent() { inputSentAt = steadyMillis(); }

// The last line must rest, know of the input just sent, and have a frame shown since. For input
// sent at 5000, "40 4990 4980 1" rests but is too old, while "41 5030 5004 1" settles. After ten
// seconds it gives up with false, which key(), click() and drag() pass over.
bool ViewerSession::settle() {
    const long long deadline = steadyMillis() + 10000;
    for (;;) {
        const frameLogLine last = lastFrameLogLine(workDir + "/frames.log");
        if (last.frames > 0 && last.resting && last.lastInput >= inputSentAt && last.shownAt >= last.lastInput)
            return true;
        if (steadyMillis() >= deadline) return false;
        pauseMs(10);
    }
}

bool ViewerSession::answered(int timeoutMs) {
    const long long deadline = steadyMillis() + timeoutMs;
    for (;;) {
        const frameLogLine last = lastFrameLogLine(workDir + "/frames.log");
        if (last.frames > 0 && last.lastInput >= inputSentAt && last.shownAt >= last.lastInput) return true;
        if (steadyMillis() >= deadline) return false;
        pauseMs(10);
    }
}

long long ViewerSession::framesShown() const { return lastFrameLogLine(workDir + "/frames.log").frames; }

std::string ViewerSession::frameNote() const { return lastFrameLogLine(workDir + "/frames.log").note; }

std::vector<long long> ViewerSession::frameTimes() const {
    std::vector<long long> times;
    for (const frameLogLine& line : frameLogLines(workDir + "/frames.log")) times.push_back(line.shownAt);
    return times;
}

std::vector<std::string> ViewerSession::linesFrom(const std::string& start, size_t count, size_t skip) const {
    for (int waited = 0; waited < 30000; waited += 100) {
        const std::vector<std::string> lines = app->stdoutLines();
        size_t found = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0 && found++ == skip) {
                if (lines.size() - i >= count) return {lines.begin() + long(i), lines.begin() + long(i + count)};
                break;
            }
        pauseMs(100);
    }
    ADD_FAILURE() << "no " << count << " lines from '" << start << "' in:\n" << testing::PrintToString(app->stdoutLines());
    return {};
}

void ViewerSession::grab(const std::string& name, const std::function<bool()>& reached) {
    shot = display.screenshotWhen([&](const Screenshot& candidate) {
        // `reached` is given no picture, so each candidate is put into `shot` first for it to look
        // at.
        shot = candidate;
        return reached();
    });
    ASSERT_FALSE(shot.pixels.empty());
    display.saveScreenshot(workDir + "/" + name + ".png");
}

int ViewerSession::contrastFillEnd() const {
    // The scan gives the first pixel past the fill: one covering 373 to 407 gives 408. If 373
    // itself is not filled the bar counts as empty and its left edge 372 is returned; a full bar
    // gives 551.
    int x = barX + 1;
    while (x < barX + barW - 1 && isGrey(at(x, barMidY), foregroundGrey)) ++x;
    return x == barX + 1 ? barX : x;
}

void ViewerSession::key(const std::string& name) {
    display.xdotool("windowfocus --sync " + window);
    // The time is taken before the key is sent. Taken afterwards, it could be later than the time
    // the viewer logs for the input, and settle() would wait in vain. The focus is set first
    // because the key goes to the focused window.
    noteInputSent();
    display.xdotool("key " + name);
    if (settleMs > 0) settle();
}

// Moving alone neither notes an input nor waits for a frame.
void ViewerSession::move(int x, int y) {
    display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
}

void ViewerSession::click(int x, int y) {
    noteInputSent();
    display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    if (settleMs > 0) settle();
}

void ViewerSession::drag(int x0, int y0, int x1, int y1, int steps) {
    move(x0, y0);
    pauseMs(60);
    display.xdotool("mousedown 1");
    pauseMs(60);
    for (int step = 1; step <= steps; ++step) {
        // Each point is worked out from the start, so rounding does not add up and the last step
        // lands on the end: 0 to 10 in 3 steps gives 3, 6, 10.
        move(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps);
        pauseMs(40);
    }
    // Noted only at the release, so that settle() does not accept a frame that answers one of the
    // moves.
    noteInputSent();
    display.xdotool("mouseup 1");
    if (settleMs > 0) settle();
}

void ViewerSession::doubleClick(int x, int y, int gapMs) {
    // Unlike click(), this returns without settling.
    noteInputSent();
    ::doubleClick(display, window, x, y, gapMs);
}
