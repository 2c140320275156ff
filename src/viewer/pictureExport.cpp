// An export: the file's name found, the renderer run (rendererRun), the
// outcome told and the command lines that make it again printed.
#include "pictureExport.h"

#include <sys/stat.h>

#include "ofExecutable.h"
#include "ofFolders.h"
#include "ofLog.h"
#include "ofPathNames.h"

namespace {

// Requests beyond the running one that may wait: enough for a few quick
// presses, not a key held down.
constexpr size_t maxWaiting = 3;

}  // namespace

std::string pictureExport::rendererBeside() {
    const std::string folder = ofExecutableFolder();
    return !folder.empty() && ofIsProgram(folder + "/quorvane-render") ? folder + "/quorvane-render" : "";
}

void pictureExport::request(const exportPicture& picture) {
    if (!run.running()) {
        start(picture);
        return;
    }
    if (waiting.size() >= maxWaiting) {
        failed("an export is running and " + std::to_string(waiting.size()) + " wait; try again when they are done");
        return;
    }
    waiting.push_back(picture);
    say("Export waits its turn (" + std::to_string(waiting.size()) + " before it)");
}

void pictureExport::poll() {
    if (!run.poll()) return;
    finished();
    while (!run.running() && !waiting.empty()) {
        const exportPicture next = waiting.front();
        waiting.pop_front();
        start(next);
    }
}

void pictureExport::start(const exportPicture& picture) {
    current = picture;
    if (picture.base.empty() || picture.blend.empty()) return failed("no picture is shown");
    if (renderer.empty()) return failed("quorvane-render is not installed beside the viewer");
    if (exportsFolder.empty()) return failed("there is no folder to export into (no home folder is known)");
    const std::string problem = ofMakeFoldersProblem(exportsFolder, exportsFolder);
    if (!problem.empty()) return failed(problem);
    const std::string modeName = exportName(picture);
    // A frame of an animation is named after its number.
    const std::string named = picture.frame >= 0 ? modeName + "-frame" + std::to_string(picture.frame) : modeName;
    outPath = freeExportPath(exportsFolder, ofFileStem(picture.base), named, exportEnding(picture));
    if (outPath.empty()) return failed("every name for " + ofFileStem(picture.base) + "-" + named + " is taken");

    command = {renderer};
    for (const std::string& word : exportArguments(picture)) command.push_back(word);
    for (const std::string& word : animationArguments(picture)) command.push_back(word);
    if (!shadersFolder.empty()) command.insert(command.end(), {"--shaders", shadersFolder});
    command.insert(command.end(), {picture.base, picture.blend, outPath});  // absolute: never taken for options

    const std::string problemStarting = run.start(command);
    if (!problemStarting.empty()) return failed(problemStarting);
    ofReport(ofReportKind::message, OF_LOG_NOTICE, "exporting to " + ofShownName(outPath));
}

void pictureExport::finished() {
    struct stat info;
    if (!run.succeeded() || stat(outPath.c_str(), &info) != 0) return failed(run.why());
    say("Exported " + ofShownName(outPath));  // one line, whatever the name holds
    ofPrintLine("The same file from a shell:");
    ofPrintLine("  " + shellLine(command));
    // The batch form: the same blend for every picture of the base's folder.
    std::vector<std::string> batch = {renderer};
    for (const std::string& word : exportArguments(current)) batch.push_back(word);
    for (const std::string& word : animationArguments(current)) batch.push_back(word);
    if (std::string(exportEnding(current)) == ".webp") batch.insert(batch.end(), {"--format", "webp"});
    if (!shadersFolder.empty()) batch.insert(batch.end(), {"--shaders", shadersFolder});
    batch.insert(batch.end(), {"--blend", current.blend, "--out-dir", exportsFolder});
    const std::string folder = ofFolderOf(current.base);
    ofPrintLine(std::string(current.galleryCellWidth > 0 ? "The same gallery" : "The same blend") +
                " for every picture of " + ofShownName(folder) + ":");
    ofPrintLine("  " + shellLine(batch) + " " + shellWord(folder == "/" ? "/" : folder + "/") + "*");
}

void pictureExport::failed(const std::string& why) {
    // One line, whatever the names in it hold.
    const std::string line = "Export failed: " + ofShownName(why);
    ofReport(ofReportKind::log, OF_LOG_ERROR, line, line);
}

void pictureExport::say(const std::string& line) { ofReport(ofReportKind::output, OF_LOG_NOTICE, line, line); }
