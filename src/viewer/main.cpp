// Entry point: the command line read, where things live found, the decoder
// process started, the 1280 by 720 window, then the one application object,
// handed to the main loop for the rest of the process.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commandLine.h"
#include "dataLocation.h"
#include "ofImageDecoder.h"
#include "testApp.h"

int main(int argc, char** argv) {
    const viewerArguments arguments = parseViewerArguments(argc, argv);
    const dataPlaces places = findDataPlaces(arguments.picturesFolder);
    // Names below data/ are relative to the working folder, so work from the
    // folder that holds the data, wherever the program was started from.
    if (!places.root.empty() && chdir(places.root.c_str()) != 0)
        std::fprintf(stderr, "quorvane: cannot enter %s\n", places.root.c_str());
    if (places.dataMissing) {
        std::string looked;
        const std::vector<std::string> folders = dataRootCandidates();
        for (size_t i = 0; i < folders.size(); ++i)
            looked += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + printableName(folders[i]);
        std::fprintf(stderr, "quorvane: no data folder (data/ with the shaders and the readme) in %s; pictures are shown unblended\n",
                     looked.c_str());
    }
    // The decoder process starts while the window is made.
    ofSharedImageDecoder().start();
    if (!ofSetupOpenGL(1280, 720)) {
        std::fprintf(stderr, "quorvane: cannot open a window (is DISPLAY set?)\n");
        return 1;
    }
    static testApp app;
    app.startWith(places, arguments.pictureFiles);
    ofRunApp(&app);
}
