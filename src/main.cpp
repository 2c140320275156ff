// Entry point: the data folder found, the decoder process started, the
// 1280 by 720 window, then the one application object, handed to the main
// loop for the rest of the process.
#include <unistd.h>

#include <cstdio>

#include "dataLocation.h"
#include "ofImageDecoder.h"
#include "testApp.h"

int main() {
    // Names below data/ are relative to the working folder, so work from the
    // folder that holds the data, wherever the program was started from.
    const std::string dataRoot = findDataRoot();
    if (!dataRoot.empty() && chdir(dataRoot.c_str()) != 0)
        std::fprintf(stderr, "quorvane: cannot enter %s\n", dataRoot.c_str());
    // The decoder process starts while the window is made.
    ofSharedImageDecoder().start();
    if (!ofSetupOpenGL(1280, 720)) {
        std::fprintf(stderr, "quorvane: cannot open a window (is DISPLAY set?)\n");
        return 1;
    }
    static testApp app;
    ofRunApp(&app);
}
