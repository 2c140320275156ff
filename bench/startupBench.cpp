// Start-up to the first frame, against a floor measured in the same run.
//
// Each iteration starts a fresh process (this program again, with a child
// flag) in the repository root, so that data/ is the bundled data:
//   app:   the window, the application's whole set-up, the loop's two
//          updates, one draw pass and its swap, finished on the card;
//   floor: the window and the two start-up pictures decoded (by FreeImage
//          in the same process, with no decoder process) and uploaded,
//          nothing else.
// Needs a display (DISPLAY).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "childStarts.h"
#include "ofImageFormats.h"
#include "ofMain.h"
#include "testApp.h"

namespace {

// A picture decoded here, with no decoder process, and uploaded.
bool decodeAndUpload(const std::string& path, ofTexture& texture) {
    ofDecodedBitmap bitmap;
    if (!ofDecodeBitmap(ofToDataPath(path), ofTexture::maxTextureSize(), bitmap)) return false;
    ofPixelRows rows;
    rows.top = bitmap.topRow();
    rows.stride = bitmap.rowStride();
    rows.width = bitmap.width();
    rows.height = bitmap.height();
    rows.channels = bitmap.channels();
    rows.blueFirst = ofDecodedBitmap::blueFirst();
    return texture.allocate(rows);
}

[[noreturn]] void runChild(const std::string& what) {
    if (chdir(QUORVANE_SOURCE_DIR) != 0) _exit(2);
    // As the viewer's entry point does: its decoder starts while the window is made.
    if (what == "app") ofSharedImageDecoder().start();
    if (!ofSetupOpenGL(1280, 720)) _exit(2);
    if (what == "app") {
        static testApp app;
        app.setup();
        app.update();
        app.update();
        ofBeginFrame(ofGetWidth(), ofGetHeight());
        app.draw();
    } else {
        static ofTexture base, blend;
        if (!decodeAndUpload("images/aurora.png", base) || !decodeAndUpload("images/bands.png", blend)) _exit(3);
        ofBeginFrame(ofGetWidth(), ofGetHeight());
    }
    ofSwapBuffers();
    glFinish();
    std::fflush(stdout);
    _exit(0);
}

void BM_StartupToFirstFrame(benchmark::State& state) { timeChildStarts(state, "app"); }
void BM_FloorWindowAndTwoPictures(benchmark::State& state) { timeChildStarts(state, "floor"); }

BENCHMARK(BM_FloorWindowAndTwoPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) runChild(argv[2]);
    rememberOwnExecutable(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
