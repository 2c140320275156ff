// The cost of bitmap text: one 100-character line drawn with
// ofDrawBitmapString into the viewer's 1280 x 720 window, glFinish after
// each, so the time is the whole work of the string, not its queuing.
// Needs a display (DISPLAY) for the OpenGL context.
#include <benchmark/benchmark.h>
#include <GL/glew.h>

#include <cstdio>
#include <string>

#include "ofMain.h"

namespace {

// 100 printable characters, the panel's kind of text.
std::string hundredCharacters() {
    const std::string words = "Blend Chooser: aurora.png  SHADER_CONTRAST 1.00  brightness 0.00  mode 12 SoftLight ";
    std::string text;
    while (text.size() < 100) text += words;
    return text.substr(0, 100);
}

void drawBitmapString(benchmark::State& state) {
    const std::string text = hundredCharacters();
    ofBeginFrame(1280, 720);
    ofSetColor(255, 255, 255);
    for (auto _ : state) {
        ofDrawBitmapString(text, 20, 100);
        glFinish();
    }
    state.counters["characters"] = benchmark::Counter(double(state.iterations()) * double(text.size()),
                                                      benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(drawBitmapString)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!ofSetupOpenGL(1280, 720)) {
        std::fprintf(stderr, "textBench: no window or OpenGL context (is DISPLAY set?)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
