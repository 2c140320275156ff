// The CPU cost of a frame at rest, of every thread of the process (the
// software GL driver's rasteriser threads included), against a floor
// measured in the same run: a program that shows the same 1280 x 720
// picture as one texture each turn.
//
// Both run the framework's turn as the main loop does it (update, clear,
// pixel projection, draw, swap) on the bundled data, with the readme
// overlay shown and with it hidden; no frame-rate cap, so the figure is
// the work per frame. Needs a display (DISPLAY).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <GL/glew.h>

#include <cstdio>
#include <memory>
#include <vector>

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
        auto s = new scene();
        s->app.setup();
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

}  // namespace

BENCHMARK_MAIN();
