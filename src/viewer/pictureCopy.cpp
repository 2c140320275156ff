// The copy's renderer run and its hand-over to the clipboard.
#include "pictureCopy.h"

#include <unistd.h>

#include <memory>

#include "ofClipboard.h"
#include "ofReport.h"
#include "ofRegularFile.h"

namespace {

// The largest copy handed over: far more than the PNG of the largest picture
// the viewer shows.
constexpr size_t maxCopyBytes = size_t(1) << 30;

}  // namespace

void pictureCopy::request(const exportPicture& picture, int width, int height) {
    if (picture.base.empty() || picture.blend.empty()) return failed("no picture is shown");
    if (renderer.empty()) return failed("quorvane-render is not installed beside the viewer");
    // Taken now: what is pasted from here on is this copy, once it is made.
    if (!ofClaimClipboard("image/png")) return failed("the clipboard could not be taken");
    claimed = true;
    current = picture;
    size = std::to_string(width) + " x " + std::to_string(height);
    if (run.running()) {
        another = true;
        return;
    }
    start();
}

void pictureCopy::start() {
    another = false;
    outPath = scratch ? scratch->newFile("copy", ".png") : "";
    if (outPath.empty()) return failed("no private folder can be made for it");
    std::vector<std::string> command = {renderer};
    for (const std::string& word : blendArguments(current.params)) command.push_back(word);
    for (const std::string& word : animationArguments(current)) command.push_back(word);
    if (!shadersFolder.empty()) command.insert(command.end(), {"--shaders", shadersFolder});
    command.insert(command.end(), {current.base, current.blend, outPath});
    const std::string problem = run.start(command);
    if (!problem.empty()) return failed(problem);
    const std::string line = "Copying the blend (" + size + ") to the clipboard...";
    ofReport(ofReportKind::message, OF_LOG_NOTICE, line, line);
}

void pictureCopy::poll() {
    if (!run.poll()) return;
    if (another) {
        unlink(outPath.c_str());
        start();
        return;
    }
    finished();
}

void pictureCopy::finished() {
    auto png = std::make_shared<std::string>();
    const bool read = run.succeeded() && ofReadSmallFile(outPath, maxCopyBytes, *png);
    unlink(outPath.c_str());
    if (!read) return failed(run.succeeded() ? "the picture made cannot be read" : run.why());
    ofProvideClipboard(std::move(png));
    claimed = false;
    const std::string line = "Copied the blend (" + size + ") to the clipboard";
    ofReport(ofReportKind::message, OF_LOG_NOTICE, line, line);
}

void pictureCopy::failed(const std::string& why) {
    // Given up only when it was ours for this copy: a refused copy leaves
    // what the clipboard held.
    if (claimed) ofReleaseClipboard();
    claimed = false;
    const std::string line = "Copy failed: " + ofShownName(why);  // one line, whatever names it holds
    ofReport(ofReportKind::message, OF_LOG_ERROR, line, line);
}
