// The control panel's cost, and the viewer's with a large images folder.
//
// Panel: the application's own panel (testApp::buildPanel, eight elements)
// updated and drawn, against the same container with one empty 3-column tab.
// Large folder: data/ copied to a temporary folder with 10 000 more (empty)
// files in images/, named so that the two bundled pictures listed first stay
// first; against the bundled data (5 entries) and against 30 entries (as many
// rows drawn as with 10 000: the listers show 20), in the same run:
//   startup: a fresh process (this program again, with a child flag) in the
//            data folder's parent: the window, the application's set-up, two
//            updates, one draw pass, its swap, finished on the card;
//   frame:   the application's update and draw, overlay dismissed;
//   list:    one listing of images/ (the start-up lists it twice).
// Every measured frame ends with glFinish, so GPU work counts. Needs a
// display (DISPLAY).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "guiStateColor.h"
#include "childStarts.h"
#include "ofImageDecoder.h"
#include "ofMain.h"
#include "testApp.h"

namespace {

constexpr int windowWidth = 1280, windowHeight = 720;
constexpr int extraFiles = 10000;
const std::string bundledRoot = QUORVANE_SOURCE_DIR;


// --- The large folder ---------------------------------------------------------

std::vector<std::string> madeFolders;  // removed at the end of main

// A copy of data/ with `extra` empty files more in images/, named so that
// they list after the two bundled pictures listed first; "" on failure.
std::string folderWithExtraFiles(int extra) {
    char pattern[] = "/tmp/quorvane-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return std::string();
    std::string made = dir;
    madeFolders.push_back(made);
    std::error_code copyError;
    std::filesystem::copy(bundledRoot + "/data", made + "/data", std::filesystem::copy_options::recursive, copyError);
    if (copyError) return std::string();
    for (int i = 1; i <= extra; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/data/images/img%05d.png", i);  // after "bands.png"
        FILE* f = std::fopen((made + name).c_str(), "wb");
        if (!f) return std::string();
        std::fclose(f);
    }
    return made;
}

// 10 000 files more; made once per run.
const std::string& largeRoot() {
    static const std::string root = folderWithExtraFiles(extraFiles);
    return root;
}
// As many entries as the lister shows rows (20) and more: 30 entries, so
// that the frame draws as many rows as with 10 000.
const std::string& thirtyEntriesRoot() {
    static const std::string root = folderWithExtraFiles(25);
    return root;
}

bool window() {
    static bool opened = ofSetupOpenGL(windowWidth, windowHeight);
    ofSetPictureSource(&ofSharedImageDecoder());
    return opened;
}

void setLikeTheViewersDraw() {
    ofSetLineWidth(2);
    ofDisableSmoothing();
}

// --- Panel: eight elements against an empty tab ---------------------------------

struct panels {
    testApp app;           // only its panel is used
    ofxControlPanel empty;  // same container and tab, no elements
};

panels* madePanels() {
    static panels* made = []() -> panels* {
        if (!window() || chdir(bundledRoot.c_str()) != 0) return nullptr;
        auto p = std::make_unique<panels>();
        p->app.buildPanel();
        // The empty one as buildPanel makes its container and tab.
        defaultBackground.setBothColors(0, 0, 0, 200);
        defaultLabel.setBothColors(255, 0, 128, 255);
        defaultForeground.setBothColors(64, 64, 64, 255);
        p->empty.setup("Quorvane", 10, 10, 570, float(ofGetHeight() - 40));
        defaultBackground.setBothColors(0, 0, 0, 50);
        p->empty.addTab("Shader settings", 3, false);
        p->empty.setTargetTab(0);
        return p.release();
    }();
    return made;
}

void runPanel(benchmark::State& state, bool eightElements) {
    panels* p = madePanels();
    if (!p) {
        state.SkipWithError("no window");
        return;
    }
    ofxControlPanel& panel = eightElements ? p->app.controlPanel() : p->empty;
    auto frame = [&] {
        ofBeginFrame(windowWidth, windowHeight);
        setLikeTheViewersDraw();
        panel.update();
        panel.draw();
        glFinish();
    };
    for (int i = 0; i < 5; ++i) frame();
    for (auto _ : state) frame();
}

void BM_PanelEmptyTab(benchmark::State& state) { runPanel(state, false); }
void BM_PanelEightElements(benchmark::State& state) { runPanel(state, true); }

// --- The viewer's frame: bundled data against 10 000 files ----------------------

// The application set up in `root` (its data/ folder), overlay dismissed.
testApp* appIn(const std::string& root) {
    if (root.empty() || !window() || chdir(root.c_str()) != 0) return nullptr;
    auto app = std::make_unique<testApp>();
    app->setup();
    app->waitForPictures(60000);
    app->keyDown(' ');
    return app.release();
}

void runFrames(benchmark::State& state, testApp* app) {
    if (!app) {
        state.SkipWithError("no window, or the data folder could not be made");
        return;
    }
    auto frame = [&] {
        app->update();
        ofBeginFrame(windowWidth, windowHeight);
        app->draw();
        glFinish();
    };
    for (int i = 0; i < 5; ++i) frame();  // shaders compiled at their first draw
    for (auto _ : state) frame();
    state.counters["entries"] = double(app->baseSlot().list.entryCount());
}

void BM_FrameBundledData(benchmark::State& state) {
    static testApp* app = appIn(bundledRoot);
    runFrames(state, app);
}
void BM_FrameThirtyFiles(benchmark::State& state) {
    static testApp* app = appIn(thirtyEntriesRoot());
    runFrames(state, app);
}
void BM_FrameTenThousandFiles(benchmark::State& state) {
    static testApp* app = appIn(largeRoot());
    runFrames(state, app);
}

// --- The listing alone: one dirFileList of the images folder --------------------

void listIn(benchmark::State& state, const std::string& root) {
    if (root.empty() || chdir(root.c_str()) != 0) {
        state.SkipWithError("the data folder could not be made");
        return;
    }
    dirFileList list;
    for (auto _ : state) benchmark::DoNotOptimize(list.listFolder("images/"));
    state.counters["entries"] = double(list.entryCount());
}
void BM_ListBundledData(benchmark::State& state) { listIn(state, bundledRoot); }
void BM_ListTenThousandFiles(benchmark::State& state) { listIn(state, largeRoot()); }

// --- Start-up to the first frame, each in a fresh process ------------------------

[[noreturn]] void runChild(const std::string& root) {
    if (chdir(root.c_str()) != 0 || !ofSetupOpenGL(windowWidth, windowHeight)) _exit(2);
    ofSetPictureSource(&ofSharedImageDecoder());
    static testApp app;
    app.setup();
    app.waitForPictures(60000);  // the first frame with both pictures, as before they decoded beside it
    app.update();
    app.update();
    ofBeginFrame(ofGetWidth(), ofGetHeight());
    app.draw();
    ofSwapBuffers();
    glFinish();
    std::fflush(stdout);
    _exit(0);
}

void startIn(benchmark::State& state, const std::string& root) {
    if (root.empty()) {
        state.SkipWithError("the data folder could not be made");
        return;
    }
    timeChildStarts(state, root);
}

void BM_StartupBundledData(benchmark::State& state) { startIn(state, bundledRoot); }
void BM_StartupThirtyFiles(benchmark::State& state) { startIn(state, thirtyEntriesRoot()); }
void BM_StartupTenThousandFiles(benchmark::State& state) { startIn(state, largeRoot()); }

BENCHMARK(BM_PanelEmptyTab)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PanelEightElements)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameBundledData)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameThirtyFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameTenThousandFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ListBundledData)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ListTenThousandFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StartupBundledData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StartupThirtyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StartupTenThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) runChild(argv[2]);
    rememberOwnExecutable(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    for (const std::string& folder : madeFolders) std::filesystem::remove_all(folder, ignored);
}
