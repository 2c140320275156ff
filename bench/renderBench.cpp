// The command-line renderer at 24 megapixels (a 6000 x 4000 base and blend,
// both PNG) against its floor measured in the same run: decoding both inputs
// with the viewer's decoder and encoding the output PNG, with no OpenGL at
// all. Between them:
//   render/inProcess    what the tool does once it has its context: both
//                       pictures loaded (decode and texture upload), the
//                       draw pass, the read-back and the PNG written;
//   render/drawReadBack the draw pass and the read-back alone;
//   render/toolProcess  the quorvane-render binary as a user runs it, with no
//                       DISPLAY: context, shader build and everything above.
// The cost of the renderer's own work is render/inProcess over
// floor/decodeBothEncode.
//
// The pictures are written once, at start, into a fresh folder below /tmp.
// Runs headless (EGL surfaceless), like the tool.
#include <benchmark/benchmark.h>
#include <FreeImage.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "blendRender.h"
#include "ofAppHeadless.h"
#include "ofImage.h"
#include "ofImageFormats.h"
#include "ofImageSave.h"
#include "ofTexture.h"
#include "shaderProgram.h"

namespace {

constexpr int pictureWidth = 6000, pictureHeight = 4000;

std::string folder, basePath, blendPath, outPath;
shaderProgram* shader = nullptr;
renderedPicture expected;  // the output once, for the floor's encode
const blendParams params = {0.7f, 11, 0.1f, 1.5f};  // Overlay, mix 0.7, brightness 0.1, contrast 1.5

// Smooth gradients with fine grain, so that decoder and encoder have the work
// of a photograph, not of a flat colour; the two pictures run across each
// other.
bool writePicture(const std::string& path, bool crossed) {
    FIBITMAP* dib = FreeImage_Allocate(pictureWidth, pictureHeight, 24);
    if (!dib) return false;
    unsigned noise = crossed ? 777u : 12345u;
    for (int y = 0; y < pictureHeight; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, pictureHeight - 1 - y);
        for (int x = 0; x < pictureWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int((noise >> 16) & 15) - 8;
            const int u = x * 255 / pictureWidth, v = y * 255 / pictureHeight;
            BYTE* px = line + x * 3;
            px[FI_RGBA_RED] = BYTE(std::clamp((crossed ? v : u) + grain, 0, 255));
            px[FI_RGBA_GREEN] = BYTE(std::clamp((crossed ? 255 - u : v) + grain, 0, 255));
            px[FI_RGBA_BLUE] = BYTE(std::clamp(((x / 7) ^ (y / 5)) % 256 + grain, 0, 255));
        }
    }
    const bool ok = FreeImage_Save(FIF_PNG, dib, path.c_str(), PNG_DEFAULT);
    FreeImage_Unload(dib);
    return ok;
}

void setPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(pictureWidth) * pictureHeight);
}

void BM_FloorDecodeBothEncode(benchmark::State& state) {
    const int maxSide = ofTexture::maxTextureSize();
    std::string error;
    for (auto _ : state) {
        ofDecodedImage base, blend;
        if (!ofDecodeImage(basePath, maxSide, base) || !ofDecodeImage(blendPath, maxSide, blend)) {
            state.SkipWithError("ofDecodeImage failed");
            break;
        }
        if (!ofSavePng(outPath, expected.pixels, expected.width, expected.height, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    setPixels(state);
}

void BM_FloorDecodeBoth(benchmark::State& state) {
    const int maxSide = ofTexture::maxTextureSize();
    for (auto _ : state) {
        ofDecodedImage base, blend;
        if (!ofDecodeImage(basePath, maxSide, base) || !ofDecodeImage(blendPath, maxSide, blend)) {
            state.SkipWithError("ofDecodeImage failed");
            break;
        }
        benchmark::DoNotOptimize(blend.pixels.data());
    }
    setPixels(state);
}

void BM_FloorEncode(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        if (!ofSavePng(outPath, expected.pixels, expected.width, expected.height, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    setPixels(state);
}

void BM_RenderInProcess(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        ofImage base, blend;
        renderedPicture picture;
        if (!base.load(basePath) || !blend.load(blendPath)) {
            state.SkipWithError("ofImage::load failed");
            break;
        }
        if (!renderBlend(*shader, base, blend, params, false, picture, error) ||
            !ofSavePng(outPath, picture.pixels, picture.width, picture.height, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    setPixels(state);
}

void BM_RenderDrawReadBack(benchmark::State& state) {
    ofImage base, blend;
    if (!base.load(basePath) || !blend.load(blendPath)) {
        state.SkipWithError("ofImage::load failed");
        return;
    }
    std::string error;
    for (auto _ : state) {
        renderedPicture picture;
        if (!renderBlend(*shader, base, blend, params, false, picture, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    setPixels(state);
}

void BM_RenderToolProcess(benchmark::State& state) {
    const std::string tool = std::string(QUORVANE_BINARY_DIR) + "/quorvane-render";
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            unsetenv("DISPLAY");
            execl(tool.c_str(), tool.c_str(), "--mode", "Overlay", "--mix", "0.7", "--contrast", "1.5",
                  "--brightness", "0.1", basePath.c_str(), blendPath.c_str(), outPath.c_str(), (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("quorvane-render failed");
            break;
        }
    }
    setPixels(state);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string error;
    if (!ofSetupHeadless(1, 1, error)) {
        std::fprintf(stderr, "renderBench: no OpenGL: %s\n", error.c_str());
        return 1;
    }
    char pattern[] = "/tmp/quorvane-renderBench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("renderBench: temporary folder");
        return 1;
    }
    folder = pattern;
    basePath = folder + "/base.png";
    blendPath = folder + "/blend.png";
    outPath = folder + "/out.png";
    if (!writePicture(basePath, false) || !writePicture(blendPath, true)) {
        std::fprintf(stderr, "renderBench: cannot write the pictures in %s\n", folder.c_str());
        return 1;
    }
    shaderProgram program;
    program.load(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader");
    if (!program.loaded) {
        std::fprintf(stderr, "renderBench: the blend shaders did not build\n");
        return 1;
    }
    shader = &program;
    {
        ofImage base, blend;
        if (!base.load(basePath) || !blend.load(blendPath) ||
            !renderBlend(program, base, blend, params, false, expected, error)) {
            std::fprintf(stderr, "renderBench: the first render failed: %s\n", error.c_str());
            return 1;
        }
    }

    for (auto* b : {benchmark::RegisterBenchmark("floor/decodeBothEncode", BM_FloorDecodeBothEncode),
                    benchmark::RegisterBenchmark("floor/decodeBoth", BM_FloorDecodeBoth),
                    benchmark::RegisterBenchmark("floor/encode", BM_FloorEncode),
                    benchmark::RegisterBenchmark("render/inProcess", BM_RenderInProcess),
                    benchmark::RegisterBenchmark("render/drawReadBack", BM_RenderDrawReadBack),
                    benchmark::RegisterBenchmark("render/toolProcess", BM_RenderToolProcess)})
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& path : {basePath, blendPath, outPath}) std::remove(path.c_str());
    std::remove(folder.c_str());
    return 0;
}
