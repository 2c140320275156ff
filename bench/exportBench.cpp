// Frames of the viewer while an export of a 24-megapixel picture runs beside
// it, against the same loop's frames just before (with a key press of its
// own), in the same run: the longest interval between two finished frames in
// each stretch, the intervals over 40 ms, and how long the export took. The export is quorvane-render in a child process (the
// build's), at a lower priority than the window.
//
// The viewer is the application object in this process, in the window's loop
// at 30 frames a second, on a data folder of its own: a 6000 x 4000 base and
// a 600 x 400 blend. Needs a display (DISPLAY).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "machineLoad.h"
#include "ofImageDecoder.h"
#include "ofImageSave.h"
#include "ofMain.h"
#include "testApp.h"
#include "viewerTurn.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int baseW = 6000, baseH = 4000;

bool writePicture(const std::string& path, int w, int h, int variant) {
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(variant ? 255 - y * 255 / (h - 1) : y * 255 / (h - 1));
            p[2] = uint8_t((x ^ y) & 0xff);
        }
    std::string error;
    return ofSaveImage(path, pixels, w, h, 3, ofImageSaveOptions{}, error);
}

// The frames of a stretch of the loop.
struct stretch {
    double longestMs = 0;
    int frames = 0;
    int late = 0;  ///< intervals over 40 ms
};

// The data folder of the run: the viewer's shaders and the two pictures.
bool makeDataFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder + "/data/images", error);
    fs::copy(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders", folder + "/data/shaders", error);
    return !error && writePicture(folder + "/data/images/a.png", baseW, baseH, 0) &&
           writePicture(folder + "/data/images/b.png", 600, 400, 1);
}

void BM_FramesWhileExporting24Mp(benchmark::State& state) {
    const std::string folder = fs::temp_directory_path().string() + "/exportBench-" + std::to_string(getpid());
    if (!makeDataFolder(folder) || chdir(folder.c_str()) != 0) {
        state.SkipWithError("the data folder could not be made");
        return;
    }
    ofSetPictureSource(&ofSharedImageDecoder());
    ofSharedImageDecoder().start();
    if (!ofSetupOpenGL(1280, 720)) {
        state.SkipWithError("no window");
        return;
    }
    static testApp app;
    app.setup();
    app.waitForPictures(60000);
    app.update();
    app.exports().renderer = std::string(QUORVANE_BINARY_DIR) + "/quorvane-render";
    app.exports().shadersFolder = folder + "/data/shaders";
    app.exports().exportsFolder = folder + "/exports";
    if (app.baseSlot().image.getWidth() != baseW) {
        state.SkipWithError("the 24 MP base did not load");
        return;
    }

    const auto frameTime = std::chrono::milliseconds(1000 / 30);
    stretch before, during;
    double exportSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Clock::time_point previous = start, lastTurn = start, exportStart{};
        bool keyPressed = false, otherKey = false, exported = false;
        for (int frame = 0;; ++frame) {
            if (frame > 0) std::this_thread::sleep_until(lastTurn + frameTime);
            lastTurn = Clock::now();
            const double at = std::chrono::duration<double>(lastTurn - start).count();
            if (!keyPressed && at >= 0.5) {
                pressKey(app, ' ');
                keyPressed = true;
            }
            // A key that is no export, so that the stretch before holds
            // the fresh frames a key press draws, as the export's has.
            if (!otherKey && at >= 2.0) {
                pressKey(app, 'x');
                otherKey = true;
            }
            if (!exported && at >= 3.0) {
                pressKey(app, 'e');
                exported = true;
                exportStart = lastTurn;
            }
            if (exported && !app.exports().busy()) {
                exportSeconds = std::chrono::duration<double>(lastTurn - exportStart).count();
                break;
            }
            if (at > 120) break;
            viewerTurn(app);
            const Clock::time_point done = Clock::now();
            const double interval = std::chrono::duration<double, std::milli>(done - previous).count();
            previous = done;
            if (at < 1.0) continue;  // the start and the overlay's going
            stretch& s = exported ? during : before;
            s.longestMs = std::max(s.longestMs, interval);
            ++s.frames;
            if (interval > 40) ++s.late;
        }
        state.SetIterationTime(exportSeconds);
    }
    const bool written = fs::exists(folder + "/exports/a-Normal.png");
    std::error_code error;
    fs::remove_all(folder, error);
    if (!written) {
        state.SkipWithError("the export wrote no file");
        return;
    }
    state.counters["longestFrameBefore_ms"] = before.longestMs;
    state.counters["longestFrameDuringExport_ms"] = during.longestMs;
    state.counters["framesDuringExport"] = during.frames;
    state.counters["lateFramesBefore"] = before.late;
    state.counters["lateFramesDuringExport"] = during.late;
    state.counters["loadAverage"] = loadAverage();
    state.counters["export_s"] = exportSeconds;
    state.counters["ratio"] = before.longestMs > 0 ? during.longestMs / before.longestMs : 0;
}

BENCHMARK(BM_FramesWhileExporting24Mp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
