// The cost of loading a picture into the viewer: ofImage::load (decode,
// conversion to grey/RGB/RGBA rows, texture upload) of a 1 MP and a 24 MP
// picture, as PNG and as JPEG, against FreeImage's decode alone of the same
// files in the same run, and ofDecodeImage (everything but the upload) in
// between. Each load ends with glFinish, so the upload is done, not queued.
//
// The pictures are written once, at start, into a fresh folder below /tmp.
// Needs a display (DISPLAY) for the OpenGL context.
#include <benchmark/benchmark.h>
#include <FreeImage.h>
#include <GL/glew.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ofMain.h"
#include "ofImageFormats.h"

namespace {

struct picture {
    const char* name;
    int width, height;
};
const picture pictures[] = {{"1MP", 1000, 1000}, {"24MP", 6000, 4000}};

struct fileKind {
    const char* name;
    const char* extension;
    FREE_IMAGE_FORMAT format;
    int saveFlags, loadFlags;  // loadFlags as the viewer's decoder uses them
};
const fileKind kinds[] = {{"PNG", "png", FIF_PNG, PNG_DEFAULT, 0},
                          {"JPEG", "jpg", FIF_JPEG, JPEG_QUALITYGOOD, JPEG_EXIFROTATE}};

// Smooth gradients with some fine texture, so that both encoders have work
// like that of a photograph, not of a flat colour.
bool writePicture(const std::string& path, const picture& p, const fileKind& kind) {
    FIBITMAP* dib = FreeImage_Allocate(p.width, p.height, 24);
    if (!dib) return false;
    unsigned noise = 12345;
    for (int y = 0; y < p.height; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < p.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int((noise >> 16) & 15) - 8;
            BYTE* px = line + x * 3;
            px[FI_RGBA_RED] = BYTE(std::min(255, std::max(0, x * 255 / p.width + grain)));
            px[FI_RGBA_GREEN] = BYTE(std::min(255, std::max(0, y * 255 / p.height + grain)));
            px[FI_RGBA_BLUE] = BYTE(std::min(255, std::max(0, ((x / 7) ^ (y / 5)) % 256 + grain)));
        }
    }
    const bool ok = FreeImage_Save(kind.format, dib, path.c_str(), kind.saveFlags);
    FreeImage_Unload(dib);
    return ok;
}

void freeImageDecode(benchmark::State& state, std::string path, fileKind kind) {
    for (auto _ : state) {
        FIBITMAP* dib = FreeImage_Load(kind.format, path.c_str(), kind.loadFlags);
        if (!dib) {
            state.SkipWithError("FreeImage did not decode the picture");
            break;
        }
        FreeImage_Unload(dib);
    }
}

void viewerDecode(benchmark::State& state, std::string path, int maxSide) {
    for (auto _ : state) {
        ofDecodedImage decoded;
        if (!ofDecodeImage(path, maxSide, decoded)) {
            state.SkipWithError("ofDecodeImage failed");
            break;
        }
        benchmark::DoNotOptimize(decoded.pixels.data());
    }
}

// Into the same image each time, as a file pick in the viewer does: the
// previous texture is deleted when the new one is in place.
void imageLoad(benchmark::State& state, std::string path) {
    ofImage image;
    for (auto _ : state) {
        if (!image.load(path)) {
            state.SkipWithError("ofImage::load failed");
            break;
        }
        glFinish();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!ofSetupOpenGL(1280, 720)) {
        std::fprintf(stderr, "imageBench: no window or OpenGL context (is DISPLAY set?)\n");
        return 1;
    }
    char pattern[] = "/tmp/quorvane-imageBench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::perror("imageBench: temporary folder");
        return 1;
    }
    const int maxSide = ofTexture::maxTextureSize();
    std::vector<std::string> written;
    for (const picture& p : pictures) {
        for (const fileKind& kind : kinds) {
            const std::string path = std::string(dir) + "/" + p.name + "." + kind.extension;
            if (!writePicture(path, p, kind)) {
                std::fprintf(stderr, "imageBench: cannot write %s\n", path.c_str());
                return 1;
            }
            written.push_back(path);
            const std::string suffix = std::string("/") + kind.name + "/" + p.name;
            benchmark::RegisterBenchmark(("freeImageDecode" + suffix).c_str(), freeImageDecode, path, kind)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("ofDecodeImage" + suffix).c_str(), viewerDecode, path, maxSide)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("ofImageLoad" + suffix).c_str(), imageLoad, path)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& path : written) std::remove(path.c_str());
    std::remove(dir);
    return 0;
}
