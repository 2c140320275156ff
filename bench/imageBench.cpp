// The cost of loading a picture into the viewer: ofImage::load (decode,
// conversion to grey/RGB/RGBA rows, texture upload) of a 1 MP and a 24 MP
// picture, as PNG and as JPEG, against FreeImage's decode alone of the same
// files in the same run, and ofDecodeImage (everything but the upload) in
// between. Each load ends with glFinish, so the upload is done, not queued.
//
// decode/*/decoderStarted and decode/*/decoderStarting: the decode alone
// (no upload), with a decoder started 300 ms before and with none running
// yet, as for the first pick after an idle decoder ended; their difference
// is what a decoder's start costs a pick.
//
// pick/*/quiet and pick/*/busy: the same load and FreeImage's decode alone
// timed side by side in each iteration, with their ratio (targets: 1.15 for
// JPEG, 1.1 for PNG), on the machine as it is and with every core kept busy
// by as many spinning processes as there are cores (started by the
// benchmark, stopped after it); loadAverage is the machine's one-minute load
// at the end.
// pickVsDjpeg/JPEG/24MP: ofImage::load and its first fitted frame against
// djpeg decoding the same file alone, side by side in each iteration.
// viewerPickVsDjpeg/JPEG/24MP: the viewer's own pick (its slot and loader:
// the decode on the loader's thread, the rows uploaded strip by strip on
// this one as it waits the way the main loop waits, the fitted frame drawn)
// against djpeg alone, in the same iteration (target: at most 1.1 times
// djpeg), after a picture of the same size (sameSize: into the textures it
// left, every timed pick, the first too: two untimed picks come before) and
// of another (newSize: textures made anew, the spares freed before with a
// frame after; two untimed picks before too),
// and its first frame, from the first look decoded at an eighth beside it
// (target: 0.5 times djpeg; djpeg -scale 1/8 in the same iteration too); how
// near the fitted view of each is to ImageMagick's shrink of the file (mean
// and largest difference in a channel); the machine's load average, and the
// page faults a pick took on the window's thread (a texture made anew in
// memory fresh from the system faults in every page of its storage).
// peak/*: the memory a pick takes, in a fresh process of its own (this
// program started again), viewer and decoder process together: each one's
// peak resident size during the load less its resident size before, the
// picture's shared memory (resident in both) counted once, against the
// decoded picture plus its texture (4 bytes per texel on a software
// renderer, where the texture lives in system memory).
//
// The pictures are written once, at start, into a fresh folder below /tmp.
// Needs a display (DISPLAY) for the OpenGL context.
#include <benchmark/benchmark.h>
#include <FreeImage.h>
#include <GL/glew.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "machineLoad.h"
#include "ofMain.h"
#include "ofImageDecoder.h"
#include "ofImageFormats.h"
#include "ofMainLoop.h"
#include "ofTextureLevels.h"
#include "pictureLoader.h"
#include "pictureSlot.h"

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
                          {"JPEG", "jpg", FIF_JPEG, 90 | JPEG_SUBSAMPLING_420, JPEG_EXIFROTATE}};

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

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The decode of a pick in the decoder process, ready or not: with a decoder
// that started a while before (as after the pick before, the usual case:
// each picture gets a fresh decoder, started while the one before works),
// and with none yet (the first pick after the decoder ended idle), so that
// the cost of a decoder's start is the difference. Between iterations, 300
// ms of rest, not timed.
void decodeWithDecoder(benchmark::State& state, std::string path, bool started) {
    double total = 0;
    for (auto _ : state) {
        ofImageDecoder decoder;
        if (started) decoder.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ofDecodedPicture picture;
        const auto start = std::chrono::steady_clock::now();
        const bool decoded = bool(decoder.decode(path, 16384, ofMaxDecodedBytes, picture));
        const double took = seconds(start);
        if (!decoded) {
            state.SkipWithError("decode failed");
            break;
        }
        total += took;
        state.SetIterationTime(took);
    }
    state.counters["decodeMs"] = benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations);
}

// One spinning process per core while it lives: the busy machine.
class busyCores {
public:
    busyCores() {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
                for (volatile unsigned long spin = 0;; spin = spin + 1) {}
            }
            if (child > 0) children.push_back(child);
        }
    }
    ~busyCores() {
        for (pid_t child : children) kill(child, SIGKILL);
        for (pid_t child : children) waitpid(child, nullptr, 0);
    }
    busyCores(const busyCores&) = delete;
    busyCores& operator=(const busyCores&) = delete;

private:
    std::vector<pid_t> children;
};

void pickAgainstDecode(benchmark::State& state, std::string path, fileKind kind, bool busy) {
    std::unique_ptr<busyCores> spinning(busy ? new busyCores : nullptr);
    ofImage image;
    double decodeTotal = 0, loadTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FIBITMAP* dib = FreeImage_Load(kind.format, path.c_str(), kind.loadFlags);
        if (dib) FreeImage_Unload(dib);
        decodeTotal += seconds(start);
        start = std::chrono::steady_clock::now();
        const bool loaded = image.load(path);
        glFinish();
        const double load = seconds(start);
        if (!dib || !loaded) {
            state.SkipWithError("decode or load failed");
            break;
        }
        loadTotal += load;
        state.SetIterationTime(load);
    }
    state.counters["freeImageMs"] = benchmark::Counter(decodeTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["loadVsFreeImage"] = decodeTotal > 0 ? loadTotal / decodeTotal : 0;
    state.counters["loadAverage"] = loadAverage();
}

// One run of `djpeg -outfile /dev/null path` (with `scale`, as `-scale
// SCALE`), in seconds; negative when it could not run. Spawned, not forked:
// a fork would copy this process's page tables (its textures' hundreds of
// megabytes) into djpeg's time, and leave every page of them to fault once
// more at the pick's next write, as the viewer, which spawns too, never
// has them.
double djpegSeconds(const std::string& path, const char* scale = nullptr) {
    std::vector<std::string> words = {"djpeg"};
    if (scale) words.insert(words.end(), {"-scale", scale});
    words.insert(words.end(), {"-outfile", "/dev/null", path});
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(&word[0]);
    arguments.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawnp(&child, "djpeg", nullptr, nullptr, arguments.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds(start);
}

// The pick against libjpeg's own program decoding the same file in the
// same iteration: the load (decode in the decoder process and upload), and
// the load with the first frame of the fitted view (its reduced level
// made and drawn), each against djpeg alone.
void pickAgainstDjpeg(benchmark::State& state, std::string path) {
    ofImage image;
    image.showWholeWithin(630, 710);  // the viewer's picture area
    double djpegTotal = 0, loadTotal = 0, frameTotal = 0;
    for (auto _ : state) {
        const double djpeg = djpegSeconds(path);
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = image.load(path);
        glFinish();
        const double load = seconds(start);
        // 6000 wide in a 630-wide area: drawn from the eighth.
        ofTextureTiles* fitted = loaded ? image.getLevel(3) : nullptr;
        if (fitted) fitted->draw(650, 10, 630, 420);
        glFinish();
        const double frame = seconds(start);
        if (djpeg < 0 || !fitted) {
            state.SkipWithError("djpeg or the load failed");
            break;
        }
        djpegTotal += djpeg;
        loadTotal += load;
        frameTotal += frame;
        state.SetIterationTime(frame);
    }
    state.counters["djpegMs"] = benchmark::Counter(djpegTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["loadMs"] = benchmark::Counter(loadTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["loadVsDjpeg"] = djpegTotal > 0 ? loadTotal / djpegTotal : 0;
    state.counters["frameVsDjpeg"] = djpegTotal > 0 ? frameTotal / djpegTotal : 0;
    state.counters["loadAverage"] = loadAverage();
}

// The main loop's wait between frames: until a descriptor it watches (the
// viewer's loaders') has something, which is handed on as the loop does.
void waitAsTheLoopDoes() {
    const std::vector<ofWatchedDescriptor> watched = ofWatchedDescriptors();
    std::vector<pollfd> fds;
    for (const ofWatchedDescriptor& w : watched) fds.push_back({w.fd, POLLIN, 0});
    if (poll(fds.data(), nfds_t(fds.size()), 1000) <= 0) return;
    for (size_t i = 0; i < watched.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) watched[i].onReadable();
}

// The slot's picture drawn whole in the viewer's picture area at (650, 10)
// from the level the view draws it by, as the frame shows it, and the
// frame finished; false when there is nothing to draw.
bool drawFitted(pictureSlot& slot, float areaWidth, float areaHeight) {
    const float w = slot.image.getWidth(), h = slot.image.getHeight();
    if (!(w > 0) || !(h > 0)) return false;
    const float fit = std::min({1.0f, areaWidth / w, areaHeight / h});
    ofTextureTiles* fitted = slot.image.getLevel(ofTextureLevels::levelFor(fit));
    if (!fitted) return false;
    fitted->draw(650, 10, w * fit, h * fit);
    glFinish();
    return true;
}

// ImageMagick's own shrink of `path` to w x h, as RGB rows; empty when it
// cannot be had.
std::vector<unsigned char> magickShrink(const std::string& path, int w, int h) {
    const std::string command = "convert '" + path + "' -resize " + std::to_string(w) + "x" + std::to_string(h) +
                                "! -depth 8 rgb:-";
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    FILE* out = popen(command.c_str(), "r");
    const bool read = out && std::fread(pixels.data(), 1, pixels.size(), out) == pixels.size();
    if (out) pclose(out);
    return read ? pixels : std::vector<unsigned char>();
}

// The mean and the largest difference in any channel between the window's
// w x h pixels at (650, 10) and `want`.
void differenceFrom(const std::vector<unsigned char>& want, int w, int h, double& mean, int& worst) {
    std::vector<unsigned char> got(size_t(w) * size_t(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(650, ofGetHeight() - 10 - h, w, h, GL_RGB, GL_UNSIGNED_BYTE, got.data());
    long total = 0;
    worst = 0;
    for (int y = 0; y < h; ++y)  // read bottom up
        for (int x = 0; x < w * 3; ++x) {
            const int d = std::abs(int(got[size_t(h - 1 - y) * size_t(w) * 3 + size_t(x)]) -
                                   int(want[size_t(y) * size_t(w) * 3 + size_t(x)]));
            total += d;
            worst = std::max(worst, d);
        }
    mean = double(total) / (double(w) * h * 3);
}

// The viewer's own pick, against djpeg decoding the same file in the same
// iteration: a slot's picture asked of its loader (decoded on the loader's
// thread, the first look beside it), this thread waiting as the window's
// main loop waits and taking what the loader hands over, the fitted frame
// drawn and finished as the first look shows and again once the whole
// picture does, the replaced picture freed after it. The fitted view of
// each against ImageMagick's shrink of the file, in the first iteration.
void viewerPickAgainstDjpeg(benchmark::State& state, std::string path, picture size, bool newSize) {
    const float areaWidth = 630, areaHeight = 710;  // the viewer's picture area
    const float fit = std::min({1.0f, areaWidth / float(size.width), areaHeight / float(size.height)});
    const int fitW = int(float(size.width) * fit), fitH = int(float(size.height) * fit);
    // Before the loader starts: it would find itself idle while ImageMagick
    // works, and have the spare textures freed.
    const std::vector<unsigned char> shrunk = magickShrink(path, fitW, fitH);
    pictureLoader loader;
    pictureSlot slot;
    if (!loader.start(std::numeric_limits<int>::max(), [&] { slot.takeRows(loader.rowsComing()); })) {
        state.SkipWithError("no loader thread");
        return;
    }
    slot.loader = &loader;
    slot.image.showWholeWithin(areaWidth, areaHeight);
    double djpegTotal = 0, eighthTotal = 0, firstTotal = 0, frameTotal = 0, faults = 0;
    int firstLooks = 0;
    double firstMean = -1, wholeMean = -1;
    int firstWorst = -1, wholeWorst = -1;
    // One pick: true when the whole picture was drawn; `first` the time to
    // the first look's frame (0 when none came), `frame` to the whole one,
    // less the time the first look's comparison took.
    auto pick = [&](double& first, double& frame) {
        const auto start = std::chrono::steady_clock::now();
        bool answered = false, shown = false;
        double compared = 0;
        first = 0;
        slot.load(path, [&](bool showed) {
            answered = true;
            shown = showed;
        });
        while (!answered) {
            waitAsTheLoopDoes();
            for (pictureLoader::finished& decoded : loader.take()) {
                slot.finish(decoded);
                if (first > 0 || !slot.image.showsPreview() || !drawFitted(slot, areaWidth, areaHeight)) continue;
                first = seconds(start);
                ++firstLooks;
                if (shrunk.empty() || firstWorst >= 0) continue;
                const auto comparing = std::chrono::steady_clock::now();
                differenceFrom(shrunk, fitW, fitH, firstMean, firstWorst);
                compared = seconds(comparing);
            }
        }
        const bool drawn = shown && drawFitted(slot, areaWidth, areaHeight);
        frame = seconds(start) - compared;
        return drawn;
    };
    // The picture shown and replaced twice before, untimed, as in a viewer
    // that has shown pictures: for the same size the textures they left
    // are there for the first pick, as for every pick after it.
    double first = 0, frame = 0;
    for (int i = 0; i < 2; ++i) {
        pick(first, frame);
        ofFreeReplacedPictures();
    }
    firstLooks = 0;
    for (auto _ : state) {
        // A picture of a size not shown before finds no spare textures: they
        // were freed, as the viewer frees them, with a frame of the picture
        // shown after (the driver lets a texture's memory go once no frame
        // in flight draws from it).
        if (newSize) {
            ofFreeSparePictures();
            drawFitted(slot, areaWidth, areaHeight);
        }
        const double djpeg = djpegSeconds(path), eighth = djpegSeconds(path, "1/8");
        struct rusage before = {}, after = {};
        getrusage(RUSAGE_THREAD, &before);
        const bool drawn = pick(first, frame);
        getrusage(RUSAGE_THREAD, &after);
        faults += double(after.ru_minflt - before.ru_minflt);
        if (drawn && !shrunk.empty() && wholeWorst < 0) differenceFrom(shrunk, fitW, fitH, wholeMean, wholeWorst);
        ofFreeReplacedPictures();
        if (djpeg < 0 || eighth < 0 || !drawn) {
            state.SkipWithError("djpeg or the pick failed");
            break;
        }
        djpegTotal += djpeg;
        eighthTotal += eighth;
        firstTotal += first > 0 ? first : frame;
        frameTotal += frame;
        state.SetIterationTime(frame);
    }
    state.counters["djpegMs"] = benchmark::Counter(djpegTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["frameVsDjpeg"] = djpegTotal > 0 ? frameTotal / djpegTotal : 0;
    state.counters["firstFrameVsDjpeg"] = djpegTotal > 0 ? firstTotal / djpegTotal : 0;
    state.counters["djpegEighthVsDjpeg"] = djpegTotal > 0 ? eighthTotal / djpegTotal : 0;
    state.counters["windowPageFaults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["firstLooks"] = benchmark::Counter(firstLooks, benchmark::Counter::kAvgIterations);
    state.counters["firstLookMeanDiff"] = firstMean;
    state.counters["firstLookMaxDiff"] = firstWorst;
    state.counters["wholeMeanDiff"] = wholeMean;
    state.counters["wholeMaxDiff"] = wholeWorst;
    state.counters["loadAverage"] = loadAverage();
}

// kB of a /proc/<pid>/status line ("self" for this process).
long statusKb(const char* field, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

// In the fresh process: one load, then "<resident before> <peak after>" in
// kB, of this process and its decoder together, and the picture's size and
// channels. A small load first starts everything up; the load measured
// gets the decoder started after it, whose resident size is the "before",
// and whose peak is read once it has ended with the load.
int measurePeak(const char* path, const char* small) {
    if (!ofSetupOpenGL(1280, 720)) return 1;
    ofSetPictureSource(&ofSharedImageDecoder());
    ofImage image;
    if (!image.load(small)) return 1;
    glFinish();
    const std::string decoder = std::to_string(ofSharedImageDecoder().processId());
    const long before = statusKb("VmRSS") + statusKb("VmRSS", decoder);
    const bool loaded = image.load(path);
    glFinish();
    const long peak = statusKb("VmHWM") + ofSharedImageDecoder().lastDecoderPeakKb();
    if (!loaded) return 1;
    std::printf("%ld %ld %d %d %d\n", before, peak, int(image.getWidth()), int(image.getHeight()), image.getChannels());
    return 0;
}

void pickPeak(benchmark::State& state, std::string path, std::string small) {
    long before = 0, peak = 0;
    int w = 0, h = 0, channels = 0;
    for (auto _ : state) {
        const std::string command =
            "/proc/" + std::to_string(getpid()) + "/exe --measurePeak '" + path + "' '" + small + "'";
        FILE* child = popen(command.c_str(), "r");
        const bool ok = child && std::fscanf(child, "%ld %ld %d %d %d", &before, &peak, &w, &h, &channels) == 5;
        if (child) pclose(child);
        if (!ok) {
            state.SkipWithError("the measuring process failed");
            return;
        }
    }
    const double decoded = double(w) * h * channels / 1e6;  // the decoder's rows, shared with the viewer
    const double decodedAndTexture = decoded + double(w) * h * 4 / 1e6;  // and the RGBX texture
    const double peakMB = double(peak - before) * 1024 / 1e6 - decoded;  // the shared rows resident in both
    state.counters["peakMB"] = peakMB;
    state.counters["decodedPlusTextureMB"] = decodedAndTexture;
    state.counters["peakVsDecodedPlusTexture"] = peakMB / decodedAndTexture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--measurePeak") == 0) return measurePeak(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!ofSetupOpenGL(1280, 720)) {
        std::fprintf(stderr, "imageBench: no window or OpenGL context (is DISPLAY set?)\n");
        return 1;
    }
    ofSetPictureSource(&ofSharedImageDecoder());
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
            for (const bool started : {true, false})
                benchmark::RegisterBenchmark(("decode" + suffix + (started ? "/decoderStarted" : "/decoderStarting")).c_str(),
                                             decodeWithDecoder, path, started)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(10);
            if (p.width * p.height < 20000000) continue;
            for (const bool busy : {false, true})
                benchmark::RegisterBenchmark(("pick" + suffix + (busy ? "/busy" : "/quiet")).c_str(), pickAgainstDecode,
                                             path, kind, busy)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
            if (kind.format == FIF_JPEG) {
                benchmark::RegisterBenchmark(("pickVsDjpeg" + suffix).c_str(), pickAgainstDjpeg, path)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
                for (const bool newSize : {false, true})
                    benchmark::RegisterBenchmark(
                        ("viewerPickVsDjpeg" + suffix + (newSize ? "/newSize" : "/sameSize")).c_str(),
                        viewerPickAgainstDjpeg, path, p, newSize)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime();
            }
            benchmark::RegisterBenchmark(("peak" + suffix).c_str(), pickPeak, path, written.front())
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& path : written) std::remove(path.c_str());
    std::remove(dir);
    return 0;
}
