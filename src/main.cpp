// Entry point: the window, then the application, run by the main loop.
#include <cstdio>

#include "ofMain.h"

namespace {
class placeholderApp : public ofBaseApp {
    void setup() override { ofBackground(127, 127, 127); }
};
}  // namespace

int main() {
    if (!ofSetupOpenGL(1280, 720)) {
        std::fprintf(stderr, "quorvane: cannot open a window (is DISPLAY set?)\n");
        return 1;
    }
    static placeholderApp app;
    ofRunApp(&app);
}
