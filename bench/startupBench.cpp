// Start-up to the first frame, against floors measured in the same run, with
// Mesa's shader cache warm and with it off (MESA_SHADER_CACHE_DISABLE=true,
// as on a first start after an install or a driver update); and the frame
// intervals of the running viewer.
//
// Each run starts a fresh process (this program again, with a child flag)
// in the repository root, so that data/ is the bundled data:
//   app:        the window, the application's whole set-up, the loop's two
//               updates, one draw pass and its swap, finished on the card;
//   floor:      the window, the two start-up pictures decoded (in the
//               decoder process, as every program here decodes) and
//               uploaded, a one-line blend shader compiled and one quad
//               drawn with it;
//   ourShaders: the same floor compiling the viewer's own shader files.
// Each iteration runs all three, so a change of the machine's load reaches
// them alike; the figures are medians, with the app's ratios to both floors.
//
// frames: the viewer's loop at its 30 frames a second for 3 s from the
// start (any key pressed at 1 s hides the message), then a change of the
// blend mode by the mouse (the drop-down opened, a row chosen) and 3 s more;
// the longest interval between two finished frames in each stretch.
// Needs a display (DISPLAY).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "childStarts.h"
#include "ofImageDecoder.h"
#include "ofMain.h"
#include "shaderProgram.h"
#include "testApp.h"
#include "viewerTurn.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const oneLineVertex = "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
const char* const oneLineFragment =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect tex0; uniform sampler2DRect texBlend;\n"
    "void main() { gl_FragColor = mix(texture2DRect(tex0, gl_TexCoord[0].st),"
    " texture2DRect(texBlend, gl_TexCoord[0].st), 0.5); }\n";

// The floors: the two pictures, one program, one quad.
void runFloor(bool ourShaders) {
    static ofImage base, blend;
    if (!base.load("images/aurora.png") || !blend.load("images/bands.png")) _exit(3);
    static shaderProgram shader;
    if (ourShaders) shader.load("shaders/myShader");
    else shader.build(oneLineVertex, oneLineFragment);
    if (!shader.loaded) _exit(4);
    ofBeginFrame(ofGetWidth(), ofGetHeight());
    drawBlendPass(shader, base, blend, blendParams(), testApp::baseX, testApp::baseY);
    finishFrame();
}

// The viewer's loop as the window's main loop runs it, finished frames
// timed; the longest interval of the start-up and of the mode change go to
// the file named.
void runFrames(testApp& app, const char* resultFile) {
    const auto frameTime = std::chrono::milliseconds(1000 / 30);
    const Clock::time_point start = Clock::now();
    Clock::time_point previous = start, lastTurn = start;
    double longestAtStart = 0, longestAfterChange = 0;
    bool keyPressed = false, opened = false, chosen = false;
    for (int frame = 0;; ++frame) {
        if (frame > 0) std::this_thread::sleep_until(lastTurn + frameTime);
        lastTurn = Clock::now();
        const double at = std::chrono::duration<double>(lastTurn - start).count();
        if (at > 6.3) break;
        // Input as the window delivers it: before the turn's update.
        if (!keyPressed && at >= 1.0) {
            pressKey(app, ' ');
            keyPressed = true;
        }
        if (!opened && at >= 3.0) {
            app.mouseDown(500, 245, 0);
            app.mouseUp();
            opened = true;
        }
        if (!chosen && at >= 3.3) {
            app.mouseDown(500, 238 + 3 * 15 + 7, 0);
            app.mouseUp();
            chosen = true;
        }
        viewerTurn(app);
        const Clock::time_point done = Clock::now();
        const double interval = std::chrono::duration<double, std::milli>(done - previous).count();
        previous = done;
        if (frame == 0) continue;  // the first frame's interval is the start-up
        double& longest = at < 3.0 ? longestAtStart : longestAfterChange;
        longest = std::max(longest, interval);
    }
    if (app.parameters().blendMode != 3) _exit(5);
    FILE* out = std::fopen(resultFile, "w");
    if (!out) _exit(6);
    std::fprintf(out, "%f %f\n", longestAtStart, longestAfterChange);
    std::fclose(out);
}

[[noreturn]] void runChild(const std::string& what, const char* resultFile) {
    if (chdir(QUORVANE_SOURCE_DIR) != 0) _exit(2);
    // As the viewer's entry point does, in every child: the decoder process
    // (where every program decodes its pictures) starts while the window is made.
    ofSetPictureSource(&ofSharedImageDecoder());
    ofSharedImageDecoder().start();
    if (!ofSetupOpenGL(1280, 720)) _exit(2);
    if (what == "app" || what == "frames") {
        static testApp app;
        app.setup();
        app.waitForPictures(60000);  // the first frame with both pictures, as the floor's
        app.update();
        if (what == "frames") {
            runFrames(app, resultFile);
        } else {
            viewerTurn(app);
        }
    } else {
        runFloor(what == "ourShaders");
    }
    std::fflush(stdout);
    _exit(0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<std::string> cacheSetting(bool cacheOff) {
    if (cacheOff) return {"MESA_SHADER_CACHE_DISABLE=true"};
    return {"MESA_SHADER_CACHE_DISABLE=false"};
}

void startup(benchmark::State& state, bool cacheOff) {
    const std::vector<std::string> environment = cacheSetting(cacheOff);
    std::vector<double> app, floor, ours;
    for (auto _ : state) {
        const double f = timeChildStart("floor", environment);
        const double o = timeChildStart("ourShaders", environment);
        const double a = timeChildStart("app", environment);
        if (f < 0 || o < 0 || a < 0) {
            state.SkipWithError("a child process failed");
            return;
        }
        floor.push_back(f);
        ours.push_back(o);
        app.push_back(a);
        state.SetIterationTime(a);
    }
    state.counters["app_ms"] = median(app) * 1e3;
    state.counters["floor_ms"] = median(floor) * 1e3;
    state.counters["ourShaderFloor_ms"] = median(ours) * 1e3;
    state.counters["ratio"] = median(app) / median(floor);
    state.counters["ratioOurShaderFloor"] = median(app) / median(ours);
}

void frames(benchmark::State& state, bool cacheOff) {
    const std::string resultFile = "/tmp/startupBench-frames-" + std::to_string(getpid());
    std::vector<double> atStart, afterChange;
    for (auto _ : state) {
        const double took = timeChildStart("frames", cacheSetting(cacheOff), {resultFile});
        double start = 0, change = 0;
        FILE* in = std::fopen(resultFile.c_str(), "r");
        const bool read = in && std::fscanf(in, "%lf %lf", &start, &change) == 2;
        if (in) std::fclose(in);
        std::remove(resultFile.c_str());
        if (took < 0 || !read) {
            state.SkipWithError("a child process failed");
            return;
        }
        atStart.push_back(start);
        afterChange.push_back(change);
        state.SetIterationTime(took);
    }
    state.counters["longestAtStart_ms"] = *std::max_element(atStart.begin(), atStart.end());
    state.counters["longestAfterModeChange_ms"] = *std::max_element(afterChange.begin(), afterChange.end());
}

void BM_StartupCacheWarm(benchmark::State& state) { startup(state, false); }
void BM_StartupCacheOff(benchmark::State& state) { startup(state, true); }
void BM_FramesCacheWarm(benchmark::State& state) { frames(state, false); }
void BM_FramesCacheOff(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_StartupCacheWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_StartupCacheOff)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_FramesCacheWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_FramesCacheOff)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) runChild(argv[2], argc >= 4 ? argv[3] : "");
    rememberOwnExecutable(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
