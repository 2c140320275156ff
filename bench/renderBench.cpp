// The command-line renderer against the common tools and against its own
// floor, on the same files in the same run (Multiply, as a user would):
//
//   24 megapixels: a 6000 x 4000 JPEG base and a 6000 x 4000 PNG blend,
//     single/<tool>/png and single/<tool>/jpg for quorvane-render (the binary
//     as a user runs it, no DISPLAY), ImageMagick's
//     `convert BASE BLEND -compose multiply -composite OUT` and libvips'
//     `vips composite2 BASE BLEND OUT multiply`; floor/single/<type> is our
//     own decoding of both inputs and encoding of the output, in process,
//     without OpenGL.
//   A batch of 50 pictures of 2 megapixels (1920 x 1080 JPEGs, one 1920 x
//     1080 PNG blend), JPEG out: batch/oneRun (quorvane-render --out-dir),
//     batch/separateRuns (50 runs of quorvane-render, one picture each),
//     batch/vipsLoop and batch/convertLoop (a shell loop of either), and
//     floor/batch (decoding the 50 bases and the blend and encoding 50
//     outputs, in process, one after the other).
//   render/drawReadBack: the draw pass and the read-back of the 24-megapixel
//     picture alone, in process.
//
// After the runs a table gives the ratios the renderer is held to: the time
// of each other tool over ours (above 1: ours is faster), and the PNG's size
// over ImageMagick's. Every JPEG is written at quality 90.
//
// The pictures are written once, at start, into a fresh folder below /tmp.
#include <benchmark/benchmark.h>
#include <FreeImage.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "blendRender.h"
#include "ofAppHeadless.h"
#include "ofImage.h"
#include "ofImageDecoder.h"
#include "ofImageFormats.h"
#include "ofImageSave.h"
#include "ofTexture.h"
#include "shaderProgram.h"

namespace {

// Multiply with every other control at its start value.
blendParams multiplyAtStart() {
    blendParams params;
    params.blendMode = 3;
    return params;
}

constexpr int bigWidth = 6000, bigHeight = 4000;
constexpr int smallWidth = 1920, smallHeight = 1080, batchSize = 50;
constexpr int jpegQuality = 90;

std::string folder, tool, bigBase, bigBlend, smallBlend;
std::vector<std::string> smallBases;
shaderProgram* shader = nullptr;
renderedPicture expected[2];  // the 24-megapixel output once, for the floor's encode: red first, blue first

// Seconds per run and output bytes of each benchmark that ran, for the table.
std::map<std::string, double> seconds;
std::map<std::string, long> bytes;

// Smooth gradients with fine grain, so that decoder and encoder have the work
// of a photograph, not of a flat colour; the pictures run across each other.
bool writePicture(const std::string& path, int w, int h, unsigned seed, bool crossed) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
    if (!dib) return false;
    unsigned noise = seed;
    for (int y = 0; y < h; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, h - 1 - y);
        for (int x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int((noise >> 16) & 15) - 8;
            const int u = x * 255 / w, v = y * 255 / h;
            BYTE* px = line + x * 3;
            px[FI_RGBA_RED] = BYTE(std::clamp((crossed ? v : u) + grain, 0, 255));
            px[FI_RGBA_GREEN] = BYTE(std::clamp((crossed ? 255 - u : v) + grain, 0, 255));
            px[FI_RGBA_BLUE] = BYTE(std::clamp(int((x / 7 + seed) ^ (y / 5)) % 256 + grain, 0, 255));
        }
    }
    const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    const bool ok = FreeImage_Save(jpeg ? FIF_JPEG : FIF_PNG, dib, path.c_str(), jpeg ? 92 : PNG_DEFAULT);
    FreeImage_Unload(dib);
    return ok;
}

// Runs a program (found on PATH) with its output thrown away and no
// DISPLAY; true when it exits with 0.
bool runProgram(const std::vector<std::string>& args) {
    pid_t child = fork();
    if (child == 0) {
        unsetenv("DISPLAY");
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// Times `body` once per iteration (it returns false on failure), remembers
// the seconds per run under the benchmark's name and `out`'s size.
// The benchmark now running, as registered (the table's key).
std::string running;

template <typename Body>
void timeRuns(benchmark::State& state, const std::string& out, Body body, const char* what) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!body()) {
            state.SkipWithError(what);
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    seconds[running] = total / double(state.iterations());
    if (!out.empty()) {
        bytes[running] = fileSize(out);
        state.counters["MB"] = double(fileSize(out)) / 1e6;
    }
}

std::string outFile(const std::string& ending) { return folder + "/out" + ending; }

// --- 24 megapixels ---------------------------------------------------------

void BM_SingleQuorvane(benchmark::State& state, const std::string& ending) {
    const std::string out = outFile(ending);
    timeRuns(state, out, [&] {
        return runProgram({tool, "--mode", "Multiply", bigBase, bigBlend, out});
    }, "quorvane-render failed");
}

void BM_SingleConvert(benchmark::State& state, const std::string& ending) {
    const std::string out = outFile("-convert" + ending);
    std::vector<std::string> args = {"convert", bigBase, bigBlend, "-compose", "multiply", "-composite"};
    if (ending == ".jpg") args.insert(args.end(), {"-quality", std::to_string(jpegQuality)});
    args.push_back(out);
    timeRuns(state, out, [&] { return runProgram(args); }, "ImageMagick's convert failed (is imagemagick installed?)");
}

void BM_SingleVips(benchmark::State& state, const std::string& ending) {
    const std::string out = outFile("-vips" + ending);
    const std::string target = ending == ".jpg" ? out + "[Q=" + std::to_string(jpegQuality) + "]" : out;
    timeRuns(state, out, [&] {
        return runProgram({"vips", "composite2", bigBase, bigBlend, target, "multiply"});
    }, "vips composite2 failed (is libvips-tools installed?)");
}

void BM_FloorSingle(benchmark::State& state, ofImageFileType type) {
    const int maxSide = ofTexture::maxTextureSize();
    ofImageSaveOptions options;
    options.type = type;
    options.quality = jpegQuality;
    const std::string out = outFile(std::string("-floor") + ofImageFileEnding(type));
    std::string error;
    timeRuns(state, out, [&] {
        ofDecodedImage base, blend;
        return ofDecodeImage(bigBase, maxSide, base) && ofDecodeImage(bigBlend, maxSide, blend) &&
               ofSaveImage(out, expected[ofImageFileTypeTakesBlueFirst(type)].rows(), options, error);
    }, "decoding or encoding failed");
}

void BM_RenderDrawReadBack(benchmark::State& state) {
    ofImage base, blend;
    if (!base.load(bigBase) || !blend.load(bigBlend)) {
        state.SkipWithError("ofImage::load failed");
        return;
    }
    const blendParams multiply = multiplyAtStart();
    std::string error;
    timeRuns(state, "", [&] {
        renderedPicture picture;
        const bool ok = renderBlend(*shader, base, blend, multiply, false, false, picture, error);
        benchmark::DoNotOptimize(picture.bytes.data());
        return ok;
    }, "renderBlend failed");
}

// --- 50 pictures of 2 megapixels ---------------------------------------------

std::string batchOut(const std::string& what) {
    const std::string dir = folder + "/batch-" + what;
    mkdir(dir.c_str(), 0755);
    return dir;
}

std::string stem(const std::string& path) {
    const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
    return path.substr(slash + 1, dot - slash - 1);
}

void BM_BatchOneRun(benchmark::State& state) {
    const std::string dir = batchOut("oneRun");
    std::vector<std::string> args = {tool, "--mode", "Multiply", "--format", "jpg", "--blend", smallBlend,
                                     "--out-dir", dir};
    args.insert(args.end(), smallBases.begin(), smallBases.end());
    timeRuns(state, "", [&] { return runProgram(args); }, "quorvane-render --out-dir failed");
}

template <typename Command>
void timeLoop(benchmark::State& state, const std::string& what, Command command, const char* failure) {
    const std::string dir = batchOut(what);
    timeRuns(state, "", [&] {
        for (const std::string& base : smallBases)
            if (!runProgram(command(base, dir + "/" + stem(base) + ".jpg"))) return false;
        return true;
    }, failure);
}

void BM_BatchSeparateRuns(benchmark::State& state) {
    timeLoop(state, "separate", [](const std::string& base, const std::string& out) {
        return std::vector<std::string>{tool, "--mode", "Multiply", base, smallBlend, out};
    }, "quorvane-render failed");
}

void BM_BatchVipsLoop(benchmark::State& state) {
    timeLoop(state, "vips", [](const std::string& base, const std::string& out) {
        return std::vector<std::string>{"vips", "composite2", base, smallBlend,
                                        out + "[Q=" + std::to_string(jpegQuality) + "]", "multiply"};
    }, "vips composite2 failed (is libvips-tools installed?)");
}

void BM_BatchConvertLoop(benchmark::State& state) {
    timeLoop(state, "convert", [](const std::string& base, const std::string& out) {
        return std::vector<std::string>{"convert", base, smallBlend, "-compose", "multiply", "-composite",
                                        "-quality", std::to_string(jpegQuality), out};
    }, "ImageMagick's convert failed (is imagemagick installed?)");
}

void BM_FloorBatch(benchmark::State& state) {
    const int maxSide = ofTexture::maxTextureSize();
    const std::string dir = batchOut("floor");
    ofImageSaveOptions options;
    options.type = ofImageFileType::jpeg;
    options.quality = jpegQuality;
    std::string error;
    timeRuns(state, "", [&] {
        ofDecodedImage blend;
        if (!ofDecodeImage(smallBlend, maxSide, blend)) return false;
        for (const std::string& base : smallBases) {
            ofDecodedImage picture;
            if (!ofDecodeImage(base, maxSide, picture) || picture.channels != 3 ||
                !ofSaveImage(dir + "/" + stem(base) + ".jpg", picture.pixels, picture.width, picture.height, 3, options,
                             error))
                return false;
        }
        return true;
    }, "decoding or encoding failed");
}

// --- The table -----------------------------------------------------------------

void printRatios() {
    struct Ratio {
        const char* what;
        std::string over, under;
        bool size;
        const char* target;
    };
    const Ratio ratios[] = {
        {"24 MP PNG: convert / quorvane-render (time)", "single/convert/png", "single/quorvane/png", false, ">= 5"},
        {"24 MP PNG: quorvane-render / convert (size)", "single/quorvane/png", "single/convert/png", true, "<= 1.25"},
        {"24 MP PNG: vips / quorvane-render (time)", "single/vips/png", "single/quorvane/png", false, ""},
        {"24 MP PNG: quorvane-render / floor (time)", "single/quorvane/png", "floor/single/png", false, ""},
        {"24 MP JPEG: vips / quorvane-render (time)", "single/vips/jpg", "single/quorvane/jpg", false, ">= 1"},
        {"24 MP JPEG: convert / quorvane-render (time)", "single/convert/jpg", "single/quorvane/jpg", false, ""},
        {"24 MP JPEG: quorvane-render / floor (time)", "single/quorvane/jpg", "floor/single/jpg", false, ""},
        {"50 x 2 MP JPEG: separate runs / one run (time)", "batch/separateRuns", "batch/oneRun", false, ">= 3"},
        {"50 x 2 MP JPEG: vips loop / one run (time)", "batch/vipsLoop", "batch/oneRun", false, ">= 1"},
        {"50 x 2 MP JPEG: convert loop / one run (time)", "batch/convertLoop", "batch/oneRun", false, ""},
        {"50 x 2 MP JPEG: one run / floor (time)", "batch/oneRun", "floor/batch", false, ""},
    };
    std::printf("\n%-50s %8s  %s\n", "ratio", "value", "target");
    for (const Ratio& r : ratios) {
        double over = 0, under = 0;
        if (r.size) {
            if (bytes.count(r.over) && bytes.count(r.under)) over = double(bytes[r.over]), under = double(bytes[r.under]);
        } else if (seconds.count(r.over) && seconds.count(r.under)) {
            over = seconds[r.over];
            under = seconds[r.under];
        }
        if (over > 0 && under > 0) std::printf("%-50s %8.2f  %s\n", r.what, over / under, r.target);
        else std::printf("%-50s %8s  %s\n", r.what, "-", r.target);
    }
}

void removeTree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") removeTree(path + "/" + name);
        }
        closedir(dir);
        rmdir(path.c_str());
    } else {
        std::remove(path.c_str());
    }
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
    ofSetPictureSource(&ofSharedImageDecoder());
    char pattern[] = "/tmp/quorvane-renderBench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("renderBench: temporary folder");
        return 1;
    }
    folder = pattern;
    tool = std::string(QUORVANE_BINARY_DIR) + "/quorvane-render";
    bigBase = folder + "/base.jpg";
    bigBlend = folder + "/blend.png";
    smallBlend = folder + "/smallBlend.png";
    bool written = writePicture(bigBase, bigWidth, bigHeight, 12345u, false) &&
                   writePicture(bigBlend, bigWidth, bigHeight, 777u, true) &&
                   writePicture(smallBlend, smallWidth, smallHeight, 777u, true);
    for (int i = 0; i < batchSize && written; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo-%02d.jpg", i);
        smallBases.push_back(folder + name);
        written = writePicture(smallBases.back(), smallWidth, smallHeight, 1000u + unsigned(i), false);
    }
    if (!written) {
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
        const blendParams multiply = multiplyAtStart();
        if (!base.load(bigBase) || !blend.load(bigBlend) ||
            !renderBlend(program, base, blend, multiply, false, false, expected[0], error) ||
            !renderBlend(program, base, blend, multiply, false, true, expected[1], error)) {
            std::fprintf(stderr, "renderBench: the first render failed: %s\n", error.c_str());
            return 1;
        }
    }

    // Ours three times; the other tools, which take many seconds a run, once.
    auto add = [](const std::string& name, int iterations, std::function<void(benchmark::State&)> body) {
        benchmark::RegisterBenchmark(name.c_str(), [name, body](benchmark::State& state) {
            running = name;
            body(state);
        })->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const std::string ending : {".png", ".jpg"}) {
        const std::string type = ending.substr(1);
        const ofImageFileType fileType = type == "png" ? ofImageFileType::png : ofImageFileType::jpeg;
        add("single/quorvane/" + type, 3, [=](benchmark::State& s) { BM_SingleQuorvane(s, ending); });
        add("single/convert/" + type, 1, [=](benchmark::State& s) { BM_SingleConvert(s, ending); });
        add("single/vips/" + type, 3, [=](benchmark::State& s) { BM_SingleVips(s, ending); });
        add("floor/single/" + type, 3, [=](benchmark::State& s) { BM_FloorSingle(s, fileType); });
    }
    add("render/drawReadBack", 3, BM_RenderDrawReadBack);
    add("batch/oneRun", 3, BM_BatchOneRun);
    add("batch/separateRuns", 1, BM_BatchSeparateRuns);
    add("batch/vipsLoop", 1, BM_BatchVipsLoop);
    add("batch/convertLoop", 1, BM_BatchConvertLoop);
    add("floor/batch", 3, BM_FloorBatch);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    removeTree(folder);
    return 0;
}
