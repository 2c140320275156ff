// Entry point: the 1280 by 720 window, then the one application object,
// handed to the main loop for the rest of the process.
#include <cstdio>

#include "testApp.h"

int main() {
    if (!ofSetupOpenGL(1280, 720)) {
        std::fprintf(stderr, "quorvane: cannot open a window (is DISPLAY set?)\n");
        return 1;
    }
    static testApp app;
    ofRunApp(&app);
}
