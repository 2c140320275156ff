// The command-line renderer against the common tools and against its own
// floor, on the same files in the same run (Multiply, as a user would):
//
//   24 megapixels, 6000 x 4000, three jobs: jpg2jpg (a JPEG base and a JPEG
//     blend into a JPEG), jpg2png (the same into a PNG) and png2png (a PNG
//     base and a PNG blend into a PNG), each as single/<job>/<tool> for
//     quorvane-render (the binary as a user runs it, no DISPLAY, with its
//     peak memory, decoders included), ImageMagick's
//     `convert BASE BLEND -compose multiply -composite OUT` and libvips'
//     `vips composite2 BASE BLEND OUT multiply`; floor/single/<type> is our
//     own decoding of both inputs and encoding of an output, in process,
//     without OpenGL.
//   A batch of 50 pictures of 2 megapixels (1920 x 1080 JPEGs, one 1920 x
//     1080 PNG blend), JPEG out: batch/oneRun (quorvane-render --out-dir),
//     batch/separateRuns (50 runs of quorvane-render, one picture each),
//     batch/vipsLoop and batch/convertLoop (a shell loop of either),
//     batch/parallelVips (GNU parallel running vips on every core), and
//     floor/batch (decoding the 50 bases and the blend and encoding 50
//     outputs, in process, one after the other).
//
// After the runs a table gives the ratios the renderer is held to: our time
// over each other tool's (below 1: ours is faster), the PNG's size over
// ImageMagick's, and the peak memory of the 24-megapixel JPEG job, with the
// machine's load average at the start and at the end of the run (a busy
// machine changes every figure). Every JPEG, the inputs too, is written at
// quality 90 (4:2:0).
//
// The pictures are written once, at start, into a fresh folder below /tmp.
#include <benchmark/benchmark.h>
#include <FreeImage.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "machineLoad.h"
#include "ofAppHeadless.h"
#include "ofImage.h"
#include "ofImageDecoder.h"
#include "ofImageFormats.h"
#include "ofImageSave.h"
#include "ofPathNames.h"
#include "ofTexture.h"

namespace {

constexpr int bigWidth = 6000, bigHeight = 4000;
constexpr int smallWidth = 1920, smallHeight = 1080, batchSize = 50;
constexpr int jpegQuality = 90;

std::string folder, tool, bigJpeg, bigJpegBlend, bigPng, bigPngBlend, smallBlend;
std::vector<std::string> smallBases;

// Seconds per run and output bytes of each benchmark that ran, for the table.
std::map<std::string, double> seconds;
std::map<std::string, long> bytes;
std::map<std::string, long> peakKb;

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
    const bool ok = FreeImage_Save(jpeg ? FIF_JPEG : FIF_PNG, dib, path.c_str(), jpeg ? jpegQuality : PNG_DEFAULT);
    FreeImage_Unload(dib);
    return ok;
}

// The peak resident memory of the last program run, its children included
// (the largest of them), in kB.
long lastPeakKb = 0;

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
    struct rusage usage {};
    const bool ended = child > 0 && wait4(child, &status, 0, &usage) == child;
    lastPeakKb = usage.ru_maxrss;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    long peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!body()) {
            state.SkipWithError(what);
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, lastPeakKb);
    }
    seconds[running] = total / double(state.iterations());
    peakKb[running] = peak;
    state.counters["peakMB"] = double(peak) / 1024;
    if (!out.empty()) {
        bytes[running] = fileSize(out);
        state.counters["MB"] = double(fileSize(out)) / 1e6;
    }
}

std::string outFile(const std::string& ending) { return folder + "/out" + ending; }

// --- 24 megapixels ---------------------------------------------------------

struct bigJob {
    std::string name, base, blend, ending;
};

void BM_SingleQuorvane(benchmark::State& state, const bigJob& job) {
    const std::string out = outFile("-" + job.name + job.ending);
    timeRuns(state, out, [&] {
        return runProgram({tool, "--mode", "Multiply", job.base, job.blend, out});
    }, "quorvane-render failed");
}

void BM_SingleConvert(benchmark::State& state, const bigJob& job) {
    const std::string out = outFile("-convert-" + job.name + job.ending);
    std::vector<std::string> args = {"convert", job.base, job.blend, "-compose", "multiply", "-composite"};
    if (job.ending == ".jpg") args.insert(args.end(), {"-quality", std::to_string(jpegQuality)});
    args.push_back(out);
    timeRuns(state, out, [&] { return runProgram(args); }, "ImageMagick's convert failed (is imagemagick installed?)");
}

void BM_SingleVips(benchmark::State& state, const bigJob& job) {
    const std::string out = outFile("-vips-" + job.name + job.ending);
    const std::string target = job.ending == ".jpg" ? out + "[Q=" + std::to_string(jpegQuality) + "]" : out;
    timeRuns(state, out, [&] {
        return runProgram({"vips", "composite2", job.base, job.blend, target, "multiply"});
    }, "vips composite2 failed (is libvips-tools installed?)");
}

void BM_FloorSingle(benchmark::State& state, const bigJob& job) {
    const int maxSide = ofTexture::maxTextureSize();
    ofImageSaveOptions options;
    ofImageFileTypeFromName(job.ending, options.type);
    options.quality = jpegQuality;
    const std::string out = outFile("-floor-" + job.name + job.ending);
    std::string error;
    lastPeakKb = 0;
    timeRuns(state, out, [&] {
        ofDecodedImage base, blend;
        return ofDecodeImage(job.base, maxSide, base) && ofDecodeImage(job.blend, maxSide, blend) &&
               ofSaveImage(out, base.pixels, base.width, base.height, base.channels, options, error);
    }, "decoding or encoding failed");
}

// --- 50 pictures of 2 megapixels ---------------------------------------------

std::string batchOut(const std::string& what) {
    const std::string dir = folder + "/batch-" + what;
    mkdir(dir.c_str(), 0755);
    return dir;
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
            if (!runProgram(command(base, dir + "/" + ofFileStem(base) + ".jpg"))) return false;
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

void BM_BatchParallelVips(benchmark::State& state) {
    const std::string dir = batchOut("parallelVips");
    std::vector<std::string> args = {"parallel", "--will-cite", "vips", "composite2", "{}", smallBlend,
                                     dir + "/{/.}.jpg[Q=" + std::to_string(jpegQuality) + "]", "multiply", ":::"};
    args.insert(args.end(), smallBases.begin(), smallBases.end());
    timeRuns(state, "", [&] { return runProgram(args); }, "parallel with vips failed (are parallel and libvips-tools installed?)");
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
    lastPeakKb = 0;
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
                !ofSaveImage(dir + "/" + ofFileStem(base) + ".jpg", picture.pixels, picture.width, picture.height, 3, options,
                             error))
                return false;
        }
        return true;
    }, "decoding or encoding failed");
}

// --- The table -----------------------------------------------------------------

double loadAtStart = -1;

void printRatios() {
    struct Ratio {
        const char* what;
        std::string over, under;
        bool size;
        const char* target;
    };
    const Ratio ratios[] = {
        {"24 MP JPEG->JPEG: quorvane-render / vips (time)", "single/jpg2jpg/quorvane", "single/jpg2jpg/vips", false, "<= 0.5"},
        {"24 MP JPEG->JPEG: quorvane-render / convert (time)", "single/jpg2jpg/quorvane", "single/jpg2jpg/convert", false, ""},
        {"24 MP JPEG->JPEG: quorvane-render / floor (time)", "single/jpg2jpg/quorvane", "floor/single/jpg2jpg", false, ""},
        {"24 MP JPEG->PNG: quorvane-render / vips (time)", "single/jpg2png/quorvane", "single/jpg2png/vips", false, ""},
        {"24 MP JPEG->PNG: quorvane-render / convert (time)", "single/jpg2png/quorvane", "single/jpg2png/convert", false, ""},
        {"24 MP PNG->PNG: quorvane-render / vips (time)", "single/png2png/quorvane", "single/png2png/vips", false, ""},
        {"24 MP PNG->PNG: quorvane-render / convert (time)", "single/png2png/quorvane", "single/png2png/convert", false, "<= 0.2"},
        {"24 MP PNG->PNG: quorvane-render / convert (size)", "single/png2png/quorvane", "single/png2png/convert", true, "<= 1.25"},
        {"50 x 2 MP JPEG: one run / separate runs (time)", "batch/oneRun", "batch/separateRuns", false, "<= 0.33"},
        {"50 x 2 MP JPEG: one run / vips loop (time)", "batch/oneRun", "batch/vipsLoop", false, ""},
        {"50 x 2 MP JPEG: one run / parallel + vips (time)", "batch/oneRun", "batch/parallelVips", false, "<= 1"},
        {"50 x 2 MP JPEG: one run / convert loop (time)", "batch/oneRun", "batch/convertLoop", false, ""},
        {"50 x 2 MP JPEG: one run / floor (time)", "batch/oneRun", "floor/batch", false, ""},
    };
    std::printf("\nload average (1 minute): %.2f at the start, %.2f at the end, on %u cores\n", loadAtStart,
                loadAverage(), std::thread::hardware_concurrency());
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
    for (const char* job : {"single/jpg2jpg/quorvane", "single/jpg2jpg/vips", "single/png2png/quorvane"})
        if (peakKb.count(job))
            std::printf("%-50s %8.0f  %s\n", (std::string("peak memory, MB: ") + job).c_str(), double(peakKb[job]) / 1024,
                        std::string(job) == "single/jpg2jpg/quorvane" ? "< 200" : "");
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
    bigJpeg = folder + "/base.jpg";
    bigJpegBlend = folder + "/blend.jpg";
    bigPng = folder + "/base.png";
    bigPngBlend = folder + "/blend.png";
    smallBlend = folder + "/smallBlend.png";
    bool written = writePicture(bigJpeg, bigWidth, bigHeight, 12345u, false) &&
                   writePicture(bigJpegBlend, bigWidth, bigHeight, 777u, true) &&
                   writePicture(bigPng, bigWidth, bigHeight, 12345u, false) &&
                   writePicture(bigPngBlend, bigWidth, bigHeight, 777u, true) &&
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

    // Ours three times; the other tools, which take many seconds a run, once.
    auto add = [](const std::string& name, int iterations, std::function<void(benchmark::State&)> body) {
        benchmark::RegisterBenchmark(name.c_str(), [name, body](benchmark::State& state) {
            running = name;
            body(state);
        })->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    const bigJob jobs[] = {{"jpg2jpg", bigJpeg, bigJpegBlend, ".jpg"},
                           {"jpg2png", bigJpeg, bigJpegBlend, ".png"},
                           {"png2png", bigPng, bigPngBlend, ".png"}};
    for (const bigJob& job : jobs) {
        add("single/" + job.name + "/quorvane", 3, [=](benchmark::State& s) { BM_SingleQuorvane(s, job); });
        add("single/" + job.name + "/convert", 1, [=](benchmark::State& s) { BM_SingleConvert(s, job); });
        add("single/" + job.name + "/vips", 3, [=](benchmark::State& s) { BM_SingleVips(s, job); });
        add("floor/single/" + job.name, 3, [=](benchmark::State& s) { BM_FloorSingle(s, job); });
    }
    add("batch/oneRun", 3, BM_BatchOneRun);
    add("batch/separateRuns", 1, BM_BatchSeparateRuns);
    add("batch/vipsLoop", 1, BM_BatchVipsLoop);
    add("batch/parallelVips", 3, BM_BatchParallelVips);
    add("batch/convertLoop", 1, BM_BatchConvertLoop);
    add("floor/batch", 3, BM_FloorBatch);
    loadAtStart = loadAverage();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    removeTree(folder);
    return 0;
}
