// The viewer as the end-to-end tests drive it: a private virtual display, a
// working folder with a copy of the source tree's data (the test's own
// pictures in it, if it brings some), the real binary started there, input
// through xdotool, and screenshots taken until the state a test waits for
// shows, each kept as a PNG in the working folder for a person to look at.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colourChecks.h"
#include "e2eSupport.h"
#include "pictureFiles.h"
#include "tempFolder.h"

/// The title of the viewer's window.
constexpr const char* viewerWindowTitle = "Quorvane by Telmari";

class ViewerSession {
public:
    VirtualDisplay display;
    std::string workDir = makeTempDir();
    std::unique_ptr<AppProcess> app;
    std::string window;  ///< the running program's X window id
    Screenshot shot;     ///< the last one grab() took
    /// Whether each key, click and drag waits afterwards (settle) for the
    /// frames it causes. Not by default: most tests wait for the state they
    /// expect instead.
    int settleMs = 0;
    /// How long launch() waits for the window.
    int windowWaitMs = 20000;

    /// Copies the source tree's data/ into the working folder; unless
    /// `bundledImages`, with an empty data/images/ instead of its pictures.
    void copyData(bool bundledImages = true);
    /// Writes an opaque picture into the working folder's data/images/.
    void writePicture(const std::string& name, int w, int h, const std::function<Rgba(int x, int y)>& colour);

    /// Ends the program started before, if any, and starts `binary` (the
    /// viewer by default) with `cwd` (the working folder by default) as its
    /// working folder: as a copy placed there, or where it is when `asCopy`
    /// is false. Waits until its window shows; when it does not, fails the
    /// test fatally, naming the window it waited for: call it (and every
    /// helper that calls it) in ASSERT_NO_FATAL_FAILURE, so that the test
    /// stops there.
    void launch(const std::string& binary = "", const std::string& cwd = "", bool asCopy = true);
    /// The same with every option of AppProcess.
    void launch(const std::string& binary, const std::string& cwd, const LaunchOptions& options);
    /// Waits until the readme overlay darkens the window, hides it with a
    /// key, and waits until the window shows the panel without it.
    void hideOverlay();
    /// Escape (with the overlay gone) ends the program with status 0.
    void quit();

    /// Waits (at most 10 s) until the viewer has shown the frames that the
    /// input sent last (key, click, drag, double click) causes and no further
    /// frame is due, as its frame log (frames.log in the working folder)
    /// tells; before any input, until the start's frames are shown. False on
    /// a time-out.
    bool settle();
    /// Waits (at most `timeoutMs`) until the viewer has shown a frame after
    /// taking the input sent last, resting or not; false on a time-out.
    bool answered(int timeoutMs = 10000);
    /// The lines the viewer printed since it started, from the `skip`th that
    /// begins with `start`: `count` of them, waited for up to 30 s (a test
    /// failure and none when they do not come).
    std::vector<std::string> linesFrom(const std::string& start, size_t count, size_t skip = 0) const;
    /// The frames the viewer has shown so far, from its frame log.
    long long framesShown() const;
    /// What the viewer noted of its last frame shown (an animation's
    /// frames), from its frame log; "" when nothing.
    std::string frameNote() const;
    /// When each was shown, in steady-clock milliseconds.
    std::vector<long long> frameTimes() const;

    /// Takes screenshots until `reached` holds for `shot` (at most 10 s) and
    /// keeps the last as name.png in the working folder.
    void grab(const std::string& name, const std::function<bool()>& reached = [] { return true; });
    Rgba at(int x, int y) const { return shot.at(x, y); }
    /// In `shot`: one past the last pixel of the "Contrast" bar's fill (the
    /// foreground grey; the rest of the bar is the element's background);
    /// the bar's left end when there is none.
    int contrastFillEnd() const;
    bool contrastFillEndsAt(int x, int tolerance = 1) const { return std::abs(contrastFillEnd() - x) <= tolerance; }

    /// A key by its xdotool name, sent to the focused window.
    void key(const std::string& name);
    /// Moves the pointer to (x, y) in window coordinates.
    void move(int x, int y);
    /// A click of the first button at (x, y).
    void click(int x, int y);
    /// A drag with the first button from (x0, y0) to (x1, y1) through
    /// `steps` absolute positions.
    void drag(int x0, int y0, int x1, int y1, int steps = 6);
    /// Two clicks of the first button at (x, y), `gapMs` apart.
    void doubleClick(int x, int y, int gapMs);

private:
    long long inputSentAt = 0;  ///< steady-clock ms before the last input sent
    void noteInputSent();
};

/// A fixture whose tests each run the viewer in a session of their own; the
/// working folder (with the screenshots) is recorded in the test's result.
class ViewerTest : public ::testing::Test, public ViewerSession {
protected:
    void TearDown() override { RecordProperty("screenshots", workDir); }
};
