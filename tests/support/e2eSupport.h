// End-to-end harness: a private virtual display per test, the real binary in
// a real window on it, real X input through xdotool, and screenshots of the
// display read back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "childProcess.h"
#include "pictureFiles.h"  // Rgba, writeImageFile
#include "tempFolder.h"    // makeTempDir

/// One picture of the whole screen.
struct Screenshot {
    std::vector<Rgba> pixels;  ///< rows from the top
    int width = 0, height = 0;
    /// The pixel at (x, y); black with alpha 0 outside the picture (none
    /// taken), so that a failed grab fails the checks instead of the program.
    Rgba at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() != size_t(width) * size_t(height)) return Rgba{};
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

/// An Xvfb server of its own (1920x1080x24), stopped when this goes away.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool ok() const;
    const std::string& displayName() const { return name; }

    /// Ends the server, as a display that goes away under its programs.
    void stop();

    /// Runs `xdotool` with these arguments on this display; its stdout.
    std::string xdotool(const std::string& arguments) const;
    /// Sends `window` (an X id as xdotool prints it) the delete message a
    /// window manager sends when its close button is clicked; false when it
    /// could not be sent.
    bool askToClose(const std::string& window) const;
    /// The whole screen, rows from the top.
    std::vector<Rgba> screenshot(int& width, int& height) const;
    /// Saves the screen as a PNG (for a person to look at).
    bool saveScreenshot(const std::string& pngPath) const;
    /// Takes screenshots until `ready` accepts one (a program draws at its
    /// own pace, slower on a busy machine), at most `timeoutMs`; the last.
    Screenshot screenshotWhen(const std::function<bool(const Screenshot&)>& ready, int timeoutMs = 10000) const;

private:
    std::unique_ptr<ChildProcess> server;
    std::string name;
};

/// How AppProcess starts its program.
struct LaunchOptions {
    bool asCopy = true;                    ///< a copy in the working folder, or the binary where it is
    std::vector<std::string> arguments;    ///< after the program's name
    std::vector<std::string> wrapper;      ///< a command that runs the program (e.g. as another user)
    std::vector<std::string> environment;  ///< NAME=value, added to the test's own
};

/// A program started on a display in a working folder, its standard output
/// collected in a file. By default it runs as a copy placed in that folder,
/// so that it finds the folder's data/ beside itself; with `asCopy` false the
/// binary runs where it is. Its standard error goes to stderr.txt there; a
/// sanitizer report in it fails the running test when this goes away. Its
/// XDG_CONFIG_HOME is the working folder's config/ unless the options say
/// otherwise, so no test reads or writes the settings of whoever runs it.
class AppProcess {
public:
    AppProcess(const std::string& binary, const std::string& workingDir, const VirtualDisplay& display,
               bool asCopy = true);
    AppProcess(const std::string& binary, const std::string& workingDir, const VirtualDisplay& display,
               const LaunchOptions& options);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool started() const;
    /// Its process id (the program, not a shell).
    int processId() const;
    /// Waits until a visible window with this exact title exists; its X id.
    std::string waitForWindow(const std::string& title, int timeoutMs = 20000);
    /// Waits until standard output holds at least `count` lines.
    bool waitForLines(size_t count, int timeoutMs = 20000);
    /// Waits until standard output holds a line equal to `line`.
    bool waitForLine(const std::string& line, int timeoutMs = 20000);
    std::vector<std::string> stdoutLines() const;
    /// Everything written to standard error so far.
    std::string stderrText() const;
    /// Waits for the process to end; its exit status, or -1 on a signal or
    /// time-out (then it is killed).
    int waitForExit(int timeoutMs = 10000);
    bool running();
    /// Its exit status once it has ended by itself; -1 before, and after a
    /// signal.
    int exitStatus() const;

private:
    std::unique_ptr<ChildProcess> process;
    std::string outputFile;
    std::string errorFile;
    std::string displayName;
};

/// Presses `button` (xdotool numbering: 1 left, 2 middle, 3 right) at
/// (x, y) in `window`'s coordinates, moves the pointer by (dx, dy) in `steps`
/// relative moves `stepPauseMs` apart (the pointer may leave the window: the
/// press grabs it), and releases the button.
void buttonDrag(const VirtualDisplay& display, const std::string& window, int button, int x, int y, int dx, int dy,
                int steps = 10, int stepPauseMs = 40);

/// Two clicks of `button` at (x, y) in `window`'s coordinates, `gapMs` from
/// the first press to the second as xdotool sends them.
void doubleClick(const VirtualDisplay& display, const std::string& window, int x, int y, int gapMs, int button = 1);

/// Copies the folder `from`, with everything in it, to a new folder `to`.
bool copyTree(const std::string& from, const std::string& to);
/// Copies a program file (its permissions too), replacing `to`.
bool copyProgram(const std::string& from, const std::string& to);

/// The repository's root and the built binaries, from the test build.
std::string sourceDir();
std::string binaryPath(const std::string& name);

/// Sleeps.
void pauseMs(int ms);
