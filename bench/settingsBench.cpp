// The cost of the panel's values: the per-frame pull of the four blend
// parameters by XML name, and the settings file's save and restore.
//
// All of it on the application's own panel (testApp::buildPanel) in a
// temporary working folder on disk whose data/images is empty, so that no
// picture is loaded and no display or GL context is needed:
//   frame:   the application's update (pullParameters, four lookups by name,
//            then the panel's update), against the panel's update alone;
//   save:    saveSettings (values into the document, printed, written to a
//            new file, flushed, renamed over the old one), against the same
//            bytes written with plain POSIX calls: mkstemp, write, fsync,
//            close, rename and an fsync of the folder, as the save does;
//   restore: restoreSettings (read, parse, four values set and announced),
//            against open, read and close of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "guiStateColor.h"
#include "ofLog.h"
#include "testApp.h"

namespace {

constexpr const char* settingsPath = "data/controlPanelSettings.xml";

std::string workFolder;
std::unique_ptr<testApp> app;

// The working folder and the application's panel in it, with a settings
// file saved once, so that restore has one to read. False on failure.
bool setUpPanel() {
    char pattern[] = "/tmp/quorvane-settings-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return false;
    workFolder = made;
    if (mkdir((workFolder + "/data").c_str(), 0700) != 0) return false;
    if (mkdir((workFolder + "/data/images").c_str(), 0700) != 0) return false;
    if (chdir(workFolder.c_str()) != 0) return false;
    // "creating PANEL_EVENT_0" would land among the benchmark's figures.
    ofSetLogSink([](const std::string&) {});
    app = std::make_unique<testApp>();
    app->buildPanel();
    app->controlPanel().saveSettings();
    ofSetLogSink(nullptr);
    return app->controlPanel().savedValues.size() == 4;
}

std::string fileBytes(const char* path) {
    std::string bytes;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    close(fd);
    return bytes;
}

// --- Per frame ----------------------------------------------------------------

void BM_frameUpdateWithPull(benchmark::State& state) {
    for (auto _ : state) {
        app->update();
        benchmark::DoNotOptimize(app->parameters());
    }
}
BENCHMARK(BM_frameUpdateWithPull);

// The floor: the panel's own layout pass, without the four lookups.
void BM_frameUpdatePanelOnly(benchmark::State& state) {
    for (auto _ : state) {
        app->controlPanel().update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frameUpdatePanelOnly);

// --- Save -----------------------------------------------------------------------

void BM_saveSettings(benchmark::State& state) {
    for (auto _ : state) app->controlPanel().saveSettings();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes(settingsPath).size()));
}
BENCHMARK(BM_saveSettings)->UseRealTime();

// The floor: the same bytes through the same system calls, no XML.
void BM_saveFloorPosix(benchmark::State& state) {
    const std::string bytes = fileBytes(settingsPath);
    const std::string target = "data/floorSettings.xml";
    for (auto _ : state) {
        char temporary[] = "data/.floorSettings.xml.XXXXXX";
        int fd = mkstemp(temporary);
        if (fd < 0) {
            state.SkipWithError("mkstemp failed");
            break;
        }
        bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        ok = ok && rename(temporary, target.c_str()) == 0;
        int dir = open("data", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        if (!ok) {
            unlink(temporary);
            state.SkipWithError("write, fsync or rename failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_saveFloorPosix)->UseRealTime();

// --- Restore --------------------------------------------------------------------

void BM_restoreSettings(benchmark::State& state) {
    for (auto _ : state) app->controlPanel().restoreSettings();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes(settingsPath).size()));
}
BENCHMARK(BM_restoreSettings);

// The floor: the file's bytes read back, nothing parsed.
void BM_restoreFloorRead(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes = fileBytes(settingsPath);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_restoreFloorRead);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::string startFolder = std::filesystem::current_path().string();
    if (!setUpPanel()) {
        std::fprintf(stderr, "settingsBench: could not set up the panel in %s\n", workFolder.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    if (chdir(startFolder.c_str()) != 0) return 1;
    std::filesystem::remove_all(workFolder);
    return 0;
}
