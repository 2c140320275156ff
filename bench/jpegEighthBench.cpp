// The first look's decode of a 24 MP photo (6000 x 4000, JPEG q90 4:2:0)
// at an eighth of its sides: ofDecodeJpegEighth on 1, 4 and 8 threads
// against libjpeg's own eighth-size decode and its whole decode of the
// same file, all from memory, in the same run. Each reports its time as a
// share of the whole decode's (vsWholeDecode; the first look's target is
// 0.5 of djpeg's whole decode, which is this plus starting djpeg and
// reading the file).
//
// eighth/restarts: the same picture written with a restart marker every
// MCU row, whose intervals the threads share out instead of meeting.
// djpeg/whole: djpeg decoding the file (written below /tmp) to /dev/null,
// the first look's yardstick itself, in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ofJpegEighth.h"

namespace {

constexpr int pictureWidth = 6000, pictureHeight = 4000;

// Brightness with the fine texture and grain of a photo's, under colours
// that change smoothly; written by libjpeg at q90, 4:2:0.
std::vector<unsigned char> photoLikeJpeg(int restartRows) {
    std::vector<unsigned char> row(size_t(pictureWidth) * 3);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = pictureWidth;
    info.image_height = pictureHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    unsigned noise = 12345;
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int texture = int((noise >> 16) % 17) + ((x * 7919 + y * 104729) >> 4) % 19 - 18;
            const int shade = int(60 * __builtin_sin(x / 300.0) * __builtin_cos(y / 170.0));
            const int r = 90 + texture + shade + x / 60, g = 80 + texture + y / 40, b = 120 + texture - shade;
            unsigned char* p = &row[size_t(x) * 3];
            p[0] = (unsigned char)std::clamp(r, 0, 255);
            p[1] = (unsigned char)std::clamp(g, 0, 255);
            p[2] = (unsigned char)std::clamp(b, 0, 255);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> out(bytes, bytes + size);
    free(bytes);
    return out;
}

const std::vector<unsigned char>& plainJpeg() {
    static const std::vector<unsigned char> file = photoLikeJpeg(0);
    return file;
}

const std::vector<unsigned char>& restartedJpeg() {
    static const std::vector<unsigned char> file = photoLikeJpeg(1);
    return file;
}

// libjpeg's decode of the file at 1 / `denominator`, as the viewer's
// decoder asks for it (accurate transform, smooth upsampling), into rows.
bool libjpegDecode(const std::vector<unsigned char>& file, int denominator, std::vector<unsigned char>& pixels) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator);
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 3;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {pixels.data() + stride * info.output_scanline};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The whole decode's time, the yardstick, taken as the best of three.
double wholeDecodeSeconds() {
    static const double seconds = [] {
        double best = 1e9;
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            libjpegDecode(plainJpeg(), 1, pixels);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void report(benchmark::State& state, double seconds) {
    state.counters["ms"] = benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["vsWholeDecode"] =
        benchmark::Counter(seconds / wholeDecodeSeconds(), benchmark::Counter::kAvgIterations);
    state.counters["fileMB"] = double(plainJpeg().size()) / 1e6;
}

void eighth(benchmark::State& state, bool restarts) {
    const std::vector<unsigned char>& file = restarts ? restartedJpeg() : plainJpeg();
    const int width = (pictureWidth + 7) / 8, height = (pictureHeight + 7) / 8;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    ofRowTarget target;
    target.top = pixels.data();
    target.stride = size_t(width) * 3;
    target.width = width;
    target.height = height;
    target.channels = 3;
    wholeDecodeSeconds();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!ofDecodeJpegEighth(file.data(), file.size(), target, int(state.range(0)), nullptr)) {
            state.SkipWithError("the eighth-size decode refused the picture");
            break;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(pixels.data());
    }
    report(state, total);
}

void libjpeg(benchmark::State& state, int denominator) {
    std::vector<unsigned char> pixels;
    wholeDecodeSeconds();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        libjpegDecode(plainJpeg(), denominator, pixels);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(pixels.data());
    }
    report(state, total);
}

// One djpeg run of the file, its seconds; -1 when it failed.
double djpegSeconds(const std::string& path) {
    const char* arguments[] = {"djpeg", "-outfile", "/dev/null", path.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "djpeg", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void djpeg(benchmark::State& state) {
    char folder[] = "/tmp/jpegEighthBench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no folder for the file");
        return;
    }
    const std::string path = std::string(folder) + "/photo.jpg";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(plainJpeg().data()), std::streamsize(plainJpeg().size()));
    }
    wholeDecodeSeconds();
    double total = 0;
    for (auto _ : state) {
        const double seconds = djpegSeconds(path);
        if (seconds < 0) {
            state.SkipWithError("djpeg failed");
            break;
        }
        total += seconds;
    }
    report(state, total);
    unlink(path.c_str());
    rmdir(folder);
}

BENCHMARK_CAPTURE(eighth, plain, false)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(eighth, restarts, true)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(libjpeg, eighth, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(libjpeg, whole, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(djpeg)->Name("djpeg/whole")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
