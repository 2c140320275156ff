// Start-up to the first frame, against a floor measured in the same run.
//
// Each iteration starts a fresh process (this program again, with a child
// flag) in the repository root, so that data/ is the bundled data:
//   app:   the window, the application's whole set-up, the loop's two
//          updates, one draw pass and its swap, finished on the card;
//   floor: the window and the two start-up pictures decoded and uploaded,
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

#include "ofMain.h"
#include "testApp.h"

namespace {

[[noreturn]] void runChild(const std::string& what) {
    if (chdir(QUORVANE_SOURCE_DIR) != 0 || !ofSetupOpenGL(1280, 720)) _exit(2);
    if (what == "app") {
        static testApp app;
        app.setup();
        app.update();
        app.update();
        ofBeginFrame(ofGetWidth(), ofGetHeight());
        app.draw();
    } else {
        static ofImage base, blend;
        if (!base.load("images/aurora.png") || !blend.load("images/bands.png")) _exit(3);
        ofBeginFrame(ofGetWidth(), ofGetHeight());
    }
    ofSwapBuffers();
    glFinish();
    std::fflush(stdout);
    _exit(0);
}

std::string selfPath;

void startOnce(benchmark::State& state, const char* what) {
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 1);
            execl(selfPath.c_str(), selfPath.c_str(), "--child", what, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child process failed");
            break;
        }
    }
}

void BM_StartupToFirstFrame(benchmark::State& state) { startOnce(state, "app"); }
void BM_FloorWindowAndTwoPictures(benchmark::State& state) { startOnce(state, "floor"); }

BENCHMARK(BM_FloorWindowAndTwoPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) runChild(argv[2]);
    char resolved[4096];
    ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    selfPath = n > 0 ? std::string(resolved, size_t(n)) : std::string(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
