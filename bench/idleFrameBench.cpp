// The CPU cost of a frame at rest, of every thread of the process (the
// software GL driver's rasteriser threads included), against a floor
// measured in the same run: a program that shows the same 1280 x 720
// picture as one texture each turn.
//
// Both run the framework's turn as the main loop does it (update, clear,
// pixel projection, draw, swap) on the bundled data, with the readme
// overlay shown and with it hidden; no frame-rate cap, so the figure is
// the work per frame. Needs a display (DISPLAY).
//
// Then the viewer itself, the built program in its own window: its CPU
// (with its decoder's) over 10 s at rest, with the readme shown and hidden,
// in ms per second; and, while a slider is dragged with real X input
// (xdotool), the frames it shows per second and the longest gap between
// two, against the frame rate it is set to (30 a second, 33 ms); and the
// same while 10 000 files are copied into the folder it shows, against the
// same drag with nothing copied; the drag over the sheet of every mode
// (key g) against the drag over the single picture, with the sheet's frames
// and CPU at rest; and its CPU per frame shown while a 500 x 500 animation
// plays, against a frame of a still picture of that size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "animationWriters.h"
#include "machineLoad.h"
#include "ofImageDecoder.h"
#include "ofMain.h"
#include "testApp.h"

namespace {

constexpr int windowWidth = 1280, windowHeight = 720;
constexpr int framesPerSample = 30;

double processCpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct scene {
    testApp app;
    ofTexture still;  ///< the application's frame, for the floor
};

scene* theScene() {
    static scene* made = [] {
        if (chdir(QUORVANE_SOURCE_DIR) != 0 || !ofSetupOpenGL(windowWidth, windowHeight)) return (scene*)nullptr;
        ofSetPictureSource(&ofSharedImageDecoder());
        auto s = new scene();
        s->app.setup();
        s->app.waitForPictures(60000);
        s->app.update();
        return s;
    }();
    return made;
}

void appTurn(testApp& app) {
    app.update();
    ofBeginFrame(windowWidth, windowHeight);
    app.draw();
    ofSwapBuffers();
}

void floorTurn(ofTexture& still) {
    ofBeginFrame(windowWidth, windowHeight);
    ofSetColor(255, 255, 255, 255);
    still.draw(0, 0);
    ofSwapBuffers();
}

// Keeps what the application draws as one texture.
void captureStill(scene& s) {
    appTurn(s.app);
    std::vector<unsigned char> pixels(size_t(windowWidth) * windowHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, windowWidth, windowHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> topDown(pixels.size());
    const size_t row = size_t(windowWidth) * 3;
    for (int y = 0; y < windowHeight; ++y)
        std::copy(pixels.begin() + long(y * row), pixels.begin() + long((y + 1) * row),
                  topDown.begin() + long((windowHeight - 1 - y) * row));
    s.still.allocate(topDown.data(), windowWidth, windowHeight, 3);
}

template <class Turn>
double cpuPerFrame(Turn turn) {
    glFinish();
    const double start = processCpuSeconds();
    for (int i = 0; i < framesPerSample; ++i) turn();
    glFinish();
    return (processCpuSeconds() - start) / framesPerSample;
}

void idleFrame(benchmark::State& state, bool overlayShown) {
    scene* s = theScene();
    if (!s) {
        state.SkipWithError("no window, or not run from a build of the repository");
        return;
    }
    if (!overlayShown) s->app.keyDown(' ');
    // The driver compiles programs at their first draw; settle first.
    for (int i = 0; i < 5; ++i) appTurn(s->app);
    captureStill(*s);
    for (int i = 0; i < 5; ++i) floorTurn(s->still);

    double appTotal = 0, floorTotal = 0;
    for (auto _ : state) {
        const double app = cpuPerFrame([&] { appTurn(s->app); });
        const double floor = cpuPerFrame([&] { floorTurn(s->still); });
        appTotal += app;
        floorTotal += floor;
        state.SetIterationTime(app);
    }
    const double n = double(state.iterations());
    state.counters["app_cpu_ms"] = appTotal / n * 1e3;
    state.counters["floor_cpu_ms"] = floorTotal / n * 1e3;
    state.counters["ratio"] = appTotal / floorTotal;
}

void overlayShown(benchmark::State& state) { idleFrame(state, true); }
void overlayHidden(benchmark::State& state) { idleFrame(state, false); }

// Shown first: hiding it is for good.
BENCHMARK(overlayShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(overlayHidden)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// --- The viewer's own process -------------------------------------------------

constexpr int restSeconds = 10;
/// "Contrast"'s bar in the window: 180 x 10 from (372, 106).
constexpr int barLeft = 372, barRight = 552, barMidY = 111;

long long steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMillis(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// CPU seconds (user and system, every thread) of process `pid`.
double cpuSecondsOf(int pid) {
    const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // state is field 3; utime and stime are 14 and 15
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

/// CPU seconds of `pid` and of its children (the decoder).
double cpuSecondsWithChildren(int pid) {
    double total = cpuSecondsOf(pid);
    std::istringstream children(readWhole("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (int child; children >> child;) total += cpuSecondsOf(child);
    return total;
}

/// The viewer, started from the source tree on the bundled data, its frames
/// logged; ended when this goes away.
struct viewerProcess {
    int pid = -1;
    std::string frameLog;
    std::string window;

    /// With `folder`, the viewer offers that folder's pictures.
    explicit viewerProcess(const std::string& folder = "") {
        char name[] = "/tmp/quorvane-frames-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        ::close(fd);
        frameLog = name;
        const std::string binary = std::string(QUORVANE_BINARY_DIR) + "/quorvane";
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.push_back(*e);
        environment.push_back("QUORVANE_FRAME_LOG=" + frameLog);
        std::vector<char*> envp, argv = {const_cast<char*>(binary.c_str())};
        if (!folder.empty()) argv.push_back(const_cast<char*>(folder.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) pid = child;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~viewerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!frameLog.empty()) unlink(frameLog.c_str());
    }

    /// Every frame's time (steady ms) and whether it left nothing due.
    std::vector<std::pair<long long, bool>> frames() const {
        std::vector<std::pair<long long, bool>> shown;
        std::istringstream lines(readWhole(frameLog));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            long long count = 0, at = 0, input = 0;
            int resting = 0;
            if (fields >> count >> at >> input >> resting) shown.push_back({at, resting != 0});
        }
        return shown;
    }
    /// Waits until the last frame left nothing due.
    bool waitForRest(int timeoutMs = 30000) const {
        const long long deadline = steadyMillis() + timeoutMs;
        while (steadyMillis() < deadline) {
            const auto shown = frames();
            if (!shown.empty() && shown.back().second) return true;
            sleepMillis(20);
        }
        return false;
    }
    /// xdotool with these arguments.
    static std::string xdotool(const std::string& arguments) {
        std::string out;
        if (FILE* pipe = popen(("timeout 60 xdotool " + arguments + " 2>/dev/null").c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    bool findWindow() {
        window = xdotool("search --sync --onlyvisible --name '^Quorvane by Telmari$' | head -1");
        return !window.empty();
    }
};

std::unique_ptr<viewerProcess> startedViewer(const std::string& folder = "") {
    std::unique_ptr<viewerProcess> viewer;
    if (chdir(QUORVANE_SOURCE_DIR) != 0) return viewer;
    viewer = std::make_unique<viewerProcess>(folder);
    if (viewer->pid <= 0 || !viewer->findWindow() || !viewer->waitForRest()) viewer.reset();
    return viewer;
}

// One viewer for the benchmarks on the bundled data, ended with the
// benchmark (a static's destructor runs at exit) or by endSharedViewer.
std::unique_ptr<viewerProcess>& sharedViewer() {
    static std::unique_ptr<viewerProcess> started = startedViewer();
    return started;
}
viewerProcess* theViewer() { return sharedViewer().get(); }
void endSharedViewer() { sharedViewer().reset(); }

// The viewer's CPU in ms per second over restSeconds with nothing touched.
void viewerAtRest(benchmark::State& state, bool overlayShown) {
    viewerProcess* viewer = theViewer();
    if (!viewer) {
        state.SkipWithError("the viewer did not start (a display, xdotool and a build are needed)");
        return;
    }
    if (!overlayShown) {
        viewerProcess::xdotool("windowfocus --sync " + viewer->window + " key space");
        viewer->waitForRest();
    }
    sleepMillis(500);
    for (auto _ : state) {
        const size_t framesBefore = viewer->frames().size();
        const double before = cpuSecondsWithChildren(viewer->pid);
        const long long start = steadyMillis();
        sleepMillis(restSeconds * 1000);
        const double seconds = double(steadyMillis() - start) / 1000.0;
        const double cpu = cpuSecondsWithChildren(viewer->pid) - before;
        state.SetIterationTime(seconds);
        state.counters["cpu_ms_per_s"] = cpu * 1000.0 / seconds;
        state.counters["frames"] = double(viewer->frames().size() - framesBefore);
    }
}

void viewerResting(benchmark::State& state) { viewerAtRest(state, true); }
void viewerRestingOverlayHidden(benchmark::State& state) { viewerAtRest(state, false); }

// Frames while "Contrast" is dragged back and forth for about 3 s, the pointer
// moving every 10 ms: more often than frames come, as a hand does.
struct dragFrames {
    long long longestGap = 0, gaps = 0, gapTotal = 0;
    int late = 0;  ///< gaps over 40 ms
    double perSecond() const { return gapTotal > 0 ? double(gaps) * 1000.0 / double(gapTotal) : 0; }
};

void dragOnce(viewerProcess& viewer, dragFrames& frames) {
    std::string moves = "mousemove --window " + viewer.window + " " + std::to_string(barLeft + 20) + " " +
                        std::to_string(barMidY) + " sleep 0.1 mousedown 1 sleep 0.1";
    for (int step = 0; step < 300; ++step) {
        const int phase = step % 100, x = phase < 50 ? barLeft + 20 + phase * 3 : barRight - 10 - (phase - 50) * 3;
        moves += " mousemove --window " + viewer.window + " " + std::to_string(x) + " " + std::to_string(barMidY) +
                 " sleep 0.01";
    }
    const long long start = steadyMillis();
    viewerProcess::xdotool(moves);
    const long long end = steadyMillis();
    viewerProcess::xdotool("mouseup 1");
    viewer.waitForRest();
    // The frames between the first move's (200 ms after the start) and the
    // release.
    std::vector<long long> during;
    for (const auto& frame : viewer.frames())
        if (frame.first >= start + 250 && frame.first <= end) during.push_back(frame.first);
    for (size_t i = 1; i < during.size(); ++i) {
        const long long gap = during[i] - during[i - 1];
        frames.longestGap = std::max(frames.longestGap, gap);
        frames.late += gap > 40;
        frames.gapTotal += gap;
        ++frames.gaps;
    }
}

void reportDrag(benchmark::State& state, const dragFrames& frames, const std::string& prefix = "") {
    state.counters[prefix + "frames_per_s"] = frames.perSecond();
    state.counters[prefix + "fps_vs_set_rate"] = frames.perSecond() / 30.0;
    state.counters[prefix + "longest_gap_ms"] = double(frames.longestGap);
    state.counters[prefix + "later_than_40ms"] = frames.late;
    state.counters[prefix + "share_later_than_40ms"] = frames.gaps > 0 ? double(frames.late) / double(frames.gaps) : 0;
    state.counters[prefix + "frames"] = double(frames.gaps);
}

void reportLoad(benchmark::State& state) {
    const double load = loadAverage();
    if (load >= 0) state.counters["load_average"] = load;
}

void viewerSliderDrag(benchmark::State& state) {
    viewerProcess* viewer = theViewer();
    if (!viewer) {
        state.SkipWithError("the viewer did not start (a display, xdotool and a build are needed)");
        return;
    }
    dragFrames frames;
    for (auto _ : state) {
        const long long start = steadyMillis();
        dragOnce(*viewer, frames);
        state.SetIterationTime(double(steadyMillis() - start) / 1000.0);
    }
    reportDrag(state, frames);
    state.counters["longest_gap_vs_33ms"] = double(frames.longestGap) / 33.0;
    reportLoad(state);
}

// The same drag over the sheet of every mode (key g: 25 cells drawn each
// frame, from the pictures' reduced levels), against the drag over the single
// picture in the same viewer, round by round; then the sheet at rest: its
// frames and CPU over 3 s, which should be none and next to nothing.
void viewerSliderDragOverSheet(benchmark::State& state) {
    viewerProcess* viewer = theViewer();
    if (!viewer) {
        state.SkipWithError("the viewer did not start (a display, xdotool and a build are needed)");
        return;
    }
    auto press = [&](const char* key) {
        viewerProcess::xdotool("windowfocus --sync " + viewer->window + " key " + key);
        viewer->waitForRest();
    };
    press("space");  // the start-up message, if it still shows, takes the first key
    dragFrames single, sheet;
    for (auto _ : state) {
        const long long start = steadyMillis();
        dragOnce(*viewer, single);
        press("g");
        dragOnce(*viewer, sheet);
        press("g");
        state.SetIterationTime(double(steadyMillis() - start) / 1000.0);
    }
    reportDrag(state, single, "single_");
    reportDrag(state, sheet, "sheet_");
    state.counters["fps_ratio"] = single.perSecond() > 0 ? sheet.perSecond() / single.perSecond() : 0;
    press("g");
    sleepMillis(500);
    const size_t framesBefore = viewer->frames().size();
    const double before = cpuSecondsWithChildren(viewer->pid);
    const long long restStart = steadyMillis();
    sleepMillis(3000);
    const double seconds = double(steadyMillis() - restStart) / 1000.0;
    state.counters["sheet_rest_cpu_ms_per_s"] = (cpuSecondsWithChildren(viewer->pid) - before) * 1000.0 / seconds;
    state.counters["sheet_rest_frames"] = double(viewer->frames().size() - framesBefore);
    press("g");
    reportLoad(state);
}

// The same drag while 10 000 files are copied into the folder the viewer
// shows (it lists it again at most four times a second), against the same
// drag in the same viewer with nothing copied.
void viewerDragWhileFilesArrive(benchmark::State& state) {
    endSharedViewer();  // one window on the display, or the pointer may hit the other
    char name[] = "/tmp/quorvane-bench-XXXXXX";
    if (!mkdtemp(name)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = name;
    const std::string images = std::string(QUORVANE_SOURCE_DIR) + "/data/images/";
    // The lists show names only: the first 4 KB of a picture make a file
    // like any other to them, without writing 270 MB a round.
    const std::string picture = readWhole(images + "dusk.png").substr(0, 4096);
    for (const char* file : {"aurora.png", "bands.png"}) std::ofstream(folder + "/" + file) << readWhole(images + file);
    std::unique_ptr<viewerProcess> viewer = startedViewer(folder);
    if (!viewer) {
        state.SkipWithError("the viewer did not start (a display, xdotool and a build are needed)");
        return;
    }
    dragFrames quiet, copying;
    int round = 0;
    for (auto _ : state) {
        const long long start = steadyMillis();
        dragOnce(*viewer, quiet);
        std::thread copier([&] {
            sleepMillis(300);
            for (int i = 0; i < 10000; ++i)
                std::ofstream(folder + "/copy" + std::to_string(round) + "-" + std::to_string(i) + ".png") << picture;
        });
        dragOnce(*viewer, copying);
        copier.join();
        ++round;
        state.SetIterationTime(double(steadyMillis() - start) / 1000.0);
    }
    reportDrag(state, quiet, "quiet_");
    reportDrag(state, copying, "copying_");
    state.counters["fps_ratio"] = quiet.perSecond() > 0 ? copying.perSecond() / quiet.perSecond() : 0;
    state.counters["longest_gap_ratio"] =
        quiet.longestGap > 0 ? double(copying.longestGap) / double(quiet.longestGap) : 0;
    reportLoad(state);
    viewer.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// CPU per shown frame while a 500 x 500 animation plays (ten frames of a
// tenth of a second each, as the base, a still blend beside it), against
// a frame of a still 500 x 500 picture in the same run: the frames of a
// slider drag over the same pair with the animation's base replaced by a
// still one. Each in a viewer of its own on a folder of the two pictures.
struct frameCost {
    double cpuMs = 0;
    size_t frames = 0;
    double seconds = 0;
    double perFrame() const { return frames > 0 ? cpuMs / double(frames) : 0; }
};

std::string pictureFolder(bool animated) {
    char name[] = "/tmp/quorvane-bench-XXXXXX";
    if (!mkdtemp(name)) return "";
    const std::string folder = name;
    constexpr int side = 500;
    if (animated) {
        std::vector<AnimationFrame> frames;
        for (int i = 0; i < 10; ++i) {
            AnimationFrame frame = {0, 0, side, side, "", 0, true, 10};
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) frame.pixels += "RGBYWKMC"[((x + y) / 25 + i) % 8];
            frames.push_back(frame);
        }
        std::ofstream(folder + "/a.gif") << gifAnimation(side, side, frames, 0);
    } else {
        writePictureFile(folder + "/a.png", side, side, [](int x, int y) {
            return Rgba{uint8_t(x / 2), uint8_t(y / 2), uint8_t((x + y) / 4), 255};
        });
    }
    writePictureFile(folder + "/b.png", side, side, [](int x, int y) {
        return Rgba{uint8_t(255 - y / 2), uint8_t(x / 2), 128, 255};
    });
    return folder;
}

void viewerPlayingAnimation(benchmark::State& state) {
    endSharedViewer();
    const std::string animatedFolder = pictureFolder(true), stillFolder = pictureFolder(false);
    frameCost playing, still;
    for (auto _ : state) {
        const long long start = steadyMillis();
        {
            std::unique_ptr<viewerProcess> viewer = startedViewer(animatedFolder);
            if (!viewer) {
                state.SkipWithError("the viewer did not start (a display, xdotool and a build are needed)");
                return;
            }
            viewerProcess::xdotool("windowfocus --sync " + viewer->window + " key space");
            sleepMillis(1000);
            const size_t framesBefore = viewer->frames().size();
            const double before = cpuSecondsWithChildren(viewer->pid);
            const long long from = steadyMillis();
            sleepMillis(5000);
            playing.seconds += double(steadyMillis() - from) / 1000.0;
            playing.cpuMs += (cpuSecondsWithChildren(viewer->pid) - before) * 1000.0;
            playing.frames += viewer->frames().size() - framesBefore;
        }
        {
            std::unique_ptr<viewerProcess> viewer = startedViewer(stillFolder);
            if (!viewer) {
                state.SkipWithError("the viewer did not start");
                return;
            }
            viewerProcess::xdotool("windowfocus --sync " + viewer->window + " key space");
            viewer->waitForRest();
            const size_t framesBefore = viewer->frames().size();
            const double before = cpuSecondsWithChildren(viewer->pid);
            const long long from = steadyMillis();
            dragFrames frames;
            dragOnce(*viewer, frames);
            still.seconds += double(steadyMillis() - from) / 1000.0;
            still.cpuMs += (cpuSecondsWithChildren(viewer->pid) - before) * 1000.0;
            still.frames += viewer->frames().size() - framesBefore;
        }
        state.SetIterationTime(double(steadyMillis() - start) / 1000.0);
    }
    state.counters["playing_cpu_ms_per_frame"] = playing.perFrame();
    state.counters["playing_frames_per_s"] = playing.seconds > 0 ? double(playing.frames) / playing.seconds : 0;
    state.counters["playing_cpu_ms_per_s"] = playing.seconds > 0 ? playing.cpuMs / playing.seconds : 0;
    state.counters["still_cpu_ms_per_frame"] = still.perFrame();
    state.counters["per_frame_ratio"] = still.perFrame() > 0 ? playing.perFrame() / still.perFrame() : 0;
    reportLoad(state);
    std::error_code ignored;
    std::filesystem::remove_all(animatedFolder, ignored);
    std::filesystem::remove_all(stillFolder, ignored);
}

// Shown first: hiding it is for good.
BENCHMARK(viewerResting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(viewerRestingOverlayHidden)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(viewerSliderDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(viewerSliderDragOverSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(viewerDragWhileFilesArrive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(viewerPlayingAnimation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
