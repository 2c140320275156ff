// Entry point: the command line read, where things live found, the decoder
// installed as the source of the framework's pictures,
// the 1280 by 720 window, then the one application object, handed to the
// main loop for the rest of the process.
#include <unistd.h>

#include <string>
#include <vector>

#include "commandLine.h"
#include "dataLocation.h"
#include "ofImageDecoder.h"
#include "ofReport.h"
#include "testApp.h"

int main(int argc, char** argv) {
    const viewerArguments arguments = parseViewerArguments(argc, argv);
    const dataPlaces places = findDataPlaces(arguments.picturesFolder);
    // Names below data/ are relative to the working folder, so work from the
    // folder that holds the data, wherever the program was started from.
    if (!places.root.empty() && chdir(places.root.c_str()) != 0)
        ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane: cannot enter " + places.root);
    if (places.dataMissing) {
        std::string looked;
        const std::vector<std::string> folders = dataRootCandidates();
        for (size_t i = 0; i < folders.size(); ++i)
            looked += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + ofShownName(folders[i]);
        ofReport(ofReportKind::problem, OF_LOG_ERROR,
                 "quorvane: no data folder (data/ with the shaders and the readme) in " + looked +
                     "; pictures are shown unblended");
    }
    // The viewer's pictures decode on its loader's thread (see testApp's
    // set-up), with a decoder process of that thread's; the shared one is
    // the source of a load by name on the window's thread, should the
    // loader be missing, and starts only then.
    ofSetPictureSource(&ofSharedImageDecoder());
    // A JPEG or PNG that ends early is shown as far as it decodes.
    ofSharedImageDecoder().setAcceptPartial(true);
    if (!ofSetupOpenGL(1280, 720)) {
        ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane: cannot open a window (is DISPLAY set?)");
        return 1;
    }
    static testApp app;
    app.startWith(places, arguments.pictureFiles);
    ofRunApp(&app);
}
