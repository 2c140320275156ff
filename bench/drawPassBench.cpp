// The cost of the viewer's draw pass in its 1280 x 720 window: a 630 x 700
// base image drawn through the blend shader with a blend image, against the
// same quad and the same calls through a pass-through shader, and through
// the fixed pipeline (the shader not loaded). Then a 24-megapixel picture
// (6000 x 4000, base and blend) as the picture area shows it: whole (the
// fit, from the reduced levels), one zoom step after another, a pan step at
// actual size, and the one-time making of the levels. Every iteration ends
// with glFinish, so the time is the whole GPU work of the pass, not its
// queuing. Beside it, the sheet of all 25 modes in the same area.
#include <benchmark/benchmark.h>
#include <GL/glew.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "blendPass.h"
#include "modeSheet.h"
#include "ofImageDecoder.h"
#include "ofMain.h"
#include "ofTextureLevels.h"
#include "pictureView.h"
#include "shaderProgram.h"

namespace {

constexpr int windowWidth = 1280, windowHeight = 720;
constexpr int baseWidth = 630, baseHeight = 700;

const char* const passThroughVertex =
    "#version 120\n"
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
const char* const passThroughFragment =
    "#version 120\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect texBase;\n"
    "void main() { gl_FragColor = texture2DRect(texBase, gl_TexCoord[0].st); }\n";

// A binary PPM of `w` x `h` pixels whose colours vary everywhere.
bool writePicture(const std::string& path, int w, int h, int seed) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = (unsigned char)(x + seed);
            row[size_t(x) * 3 + 1] = (unsigned char)(y * 2 + seed);
            row[size_t(x) * 3 + 2] = (unsigned char)((x ^ y) + seed);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}

struct benchScene {
    ofImage base, blend;
    shaderProgram blendShader, passThrough, unloaded;
};

// Made once; null when there is no window or something failed to load.
benchScene* scene() {
    static benchScene* made = [] () -> benchScene* {
        if (!ofSetupOpenGL(windowWidth, windowHeight)) return nullptr;
        ofSetPictureSource(&ofSharedImageDecoder());
        char pattern[] = "/tmp/quorvane-bench-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return nullptr;
        auto s = std::make_unique<benchScene>();
        const std::string basePath = std::string(dir) + "/base.ppm", blendPath = std::string(dir) + "/blend.ppm";
        if (!writePicture(basePath, baseWidth, baseHeight, 0) || !writePicture(blendPath, 640, 480, 77)) return nullptr;
        if (!s->base.load(basePath) || !s->blend.load(blendPath)) return nullptr;
        s->blendShader.load(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader");
        s->passThrough.build(passThroughVertex, passThroughFragment);
        if (!s->blendShader.loaded || !s->passThrough.loaded) return nullptr;
        std::remove(basePath.c_str());
        std::remove(blendPath.c_str());
        ofBeginFrame(windowWidth, windowHeight);
        return s.release();
    }();
    return made;
}

// The viewer's draw pass with `shader` and blend mode `mode`, repeated.
void runDrawPass(benchmark::State& state, shaderProgram benchScene::*which, int mode) {
    benchScene* s = scene();
    if (!s) {
        state.SkipWithError("no window, or the pictures or shaders did not load");
        return;
    }
    shaderProgram& shader = s->*which;
    auto pass = [&] {
        blendParams params;
        params.blendMode = mode;
        drawBlendPass(shader, s->base, s->blend, params, 650, 10);
        glFinish();
    };
    // Software drivers compile a program's machine code at its first draw.
    for (int i = 0; i < 5; ++i) pass();
    for (auto _ : state) pass();
    state.SetItemsProcessed(state.iterations() * int64_t(baseWidth) * baseHeight);
}

void blendShader(benchmark::State& state) { runDrawPass(state, &benchScene::blendShader, int(state.range(0))); }
void passThroughShader(benchmark::State& state) { runDrawPass(state, &benchScene::passThrough, 0); }
void fixedPipeline(benchmark::State& state) { runDrawPass(state, &benchScene::unloaded, 0); }

// Normal (first in the shader's chain), SoftLight (a square root),
// VividLight (two divisions) and Phoenix (last in the chain).
BENCHMARK(blendShader)->ArgName("mode")->Arg(0)->Arg(12)->Arg(19)->Arg(24)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(passThroughShader)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(fixedPipeline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The sheet of every mode (key g) in the 630 x 710 picture area: 25 cells of
// the same base and blend, each through the blend shader with its mode,
// from the pictures' reduced levels, each labelled; to be held against
// blendShader above, the whole area drawn once.
void modeSheet(benchmark::State& state) {
    benchScene* s = scene();
    if (!s) {
        state.SkipWithError("no window, or the pictures or shaders did not load");
        return;
    }
    modeSheetLayout sheet;
    if (!modeSheetFitting(float(windowWidth - 650), float(windowHeight - 10), baseWidth, baseHeight, sheet)) {
        state.SkipWithError("no sheet fits");
        return;
    }
    auto pass = [&] {
        drawModeSheet(s->blendShader, s->base, s->blend, blendParams(), sheet, 650, 10);
        glFinish();
    };
    for (int i = 0; i < 5; ++i) pass();
    for (auto _ : state) pass();
    state.SetItemsProcessed(state.iterations() * int64_t(sheet.width()) * sheet.height());
    state.counters["cell_width"] = sheet.cellWidth;
}
BENCHMARK(modeSheet)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- A 24-megapixel picture in the picture area --------------------------------------

constexpr int largeWidth = 6000, largeHeight = 4000;

struct largeScene {
    ofImage base, blend;
};

largeScene* large() {
    static largeScene* made = []() -> largeScene* {
        benchScene* s = scene();
        if (!s) return nullptr;
        char pattern[] = "/tmp/quorvane-bench-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return nullptr;
        auto l = std::make_unique<largeScene>();
        const std::string path = std::string(dir) + "/large.ppm";
        const bool written = writePicture(path, largeWidth, largeHeight, 5);
        const bool loaded = written && l->base.load(path) && l->blend.load(path);
        std::remove(path.c_str());
        rmdir(dir);
        if (!loaded) return nullptr;
        ofBeginFrame(windowWidth, windowHeight);
        return l.release();
    }();
    return made;
}

pictureView largeView() {
    pictureView view;
    view.setArea(ofRectangle(650, 10, 630, 710));
    view.setPicture(largeWidth, largeHeight);
    return view;
}

void drawView(largeScene& l, const pictureView& view) {
    drawBlendPassPart(scene()->blendShader, l.base, l.blend, blendParams(), view.screenRect(), view.sourceRect());
    glFinish();
}

// The whole picture, as at start (its levels made before the timing).
void largeFit(benchmark::State& state) {
    largeScene* l = large();
    if (!l) return state.SkipWithError("no window, or the large picture did not load");
    const pictureView view = largeView();
    for (int i = 0; i < 5; ++i) drawView(*l, view);
    for (auto _ : state) drawView(*l, view);
}

// One zoom step a frame, from the fit to 16 times and back (each step a
// different level or scale).
void largeZoomStep(benchmark::State& state) {
    largeScene* l = large();
    if (!l) return state.SkipWithError("no window, or the large picture did not load");
    std::vector<pictureView> steps;
    pictureView view = largeView();
    for (int i = 0; i < 14; ++i, view.zoomIn()) steps.push_back(view);
    for (const pictureView& step : steps) drawView(*l, step);
    size_t next = 0;
    for (auto _ : state) drawView(*l, steps[next++ % steps.size()]);
}

// Actual size, moved by 40 pixels a frame.
void largePanStep(benchmark::State& state) {
    largeScene* l = large();
    if (!l) return state.SkipWithError("no window, or the large picture did not load");
    pictureView view = largeView();
    view.actualSize();
    for (int i = 0; i < 5; ++i) drawView(*l, view);
    float direction = 40;
    for (auto _ : state) {
        if (!view.pan(direction, direction)) direction = -direction;
        drawView(*l, view);
    }
}

// Making the reduced levels the fit draws from (once a picture, at its
// first draw smaller than its size).
void largeLevelsMade(benchmark::State& state) {
    largeScene* l = large();
    if (!l) return state.SkipWithError("no window, or the large picture did not load");
    for (auto _ : state) {
        ofTextureLevels levels;
        if (!levels.level(l->base.getTextureReference(), 3)) return state.SkipWithError("levels not made");
        glFinish();
    }
}

BENCHMARK(largeFit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(largeZoomStep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(largePanStep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(largeLevelsMade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
