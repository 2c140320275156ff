// quorvane-render: the viewer's blend of two pictures written to a file, or
// of many bases with one blend into a folder, from the command line and
// without a display. It draws with the viewer's own shader files, image
// loader and draw pass, on the headless back end.
//
//   quorvane-render [options] BASE BLEND OUT
//   quorvane-render [options] --blend BLEND --out-dir DIR BASE...

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "blendRender.h"
#include "dataLocation.h"
#include "ofAppHeadless.h"
#include "ofFolders.h"
#include "ofImage.h"
#include "ofImageDecoder.h"
#include "ofImageSave.h"
#include "ofLog.h"
#include "renderBatch.h"
#include "renderInputs.h"
#include "renderOptions.h"
#include "shaderProgram.h"

namespace {

void checkReadable(const namedFile& file) {
    const std::string why = unreadablePicture(file.path);
    if (!why.empty()) renderFail(file.shown + " " + why);
}

// "" when the shaders built, else why not.
std::string loadShaders(shaderProgram& shader, const std::string& folder) {
    std::vector<std::string> lines;
    ofSetLogSink([&](const std::string& line) { lines.push_back(line); });
    shader.load(folder + "/myShader");
    ofSetLogSink(nullptr);
    if (shader.loaded) return "";
    std::string why = lines.empty() ? "" : lines.front();
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return "the shaders in " + folder + " did not build" + (why.empty() ? "" : ": " + why);
}

// A picture decoding on a thread of its own, started at once.
class backgroundDecode {
public:
    explicit backgroundDecode(const namedFile& file)
        : file(file), thread([this] {
              // Tiles of any picture reach the card; the decoder's own limit
              // on the sides and the memory budget stand.
              ofImageDecoder decoder;  // a decoder process of this thread's own
              decoded = decoder.decode(this->file.path, std::numeric_limits<int>::max(), ofMaxDecodedBytes, picture);
              if (!decoded) failure = decoder.failure();
          }) {}
    ~backgroundDecode() { join(); }
    /// Waits for the decode; false when it failed, with why in failure.
    bool join() {
        if (thread.joinable()) thread.join();
        return decoded;
    }
    std::string failure;
    const namedFile file;
    ofDecodedPicture picture;

private:
    bool decoded = false;
    std::thread thread;
};

// The output folder with its parents, as mkdir -p makes them.
void makeFolder(const namedFile& folder) {
    std::string failedAt;
    const int problem = ofMakeFolders(folder.path, failedAt);
    if (problem == ENOTDIR && failedAt == folder.path)
        renderFail("cannot write into " + folder.shown + ": it is not a folder");
    if (problem != 0) renderFail("cannot make the folder " + folder.shown + ": " + std::strerror(problem));
}

}  // namespace

int main(int argc, char** argv) {
    renderOptions o = parseRenderOptions(argc, argv);
    if (o.shaders.empty()) {
        const std::string root = findDataRoot().folder;
        if (root.empty()) renderFail("no data folder with the viewer's shaders was found; name one with --shaders DIR");
        o.shaders = root + "/data/shaders";
    }

    // What the user named is checked before anything else can fail; in a
    // batch each base is checked in its turn, so that one bad name does not
    // stop the others.
    if (!o.batch()) checkReadable(o.bases[0]);
    checkReadable(o.blend);
    std::string error;
    ofImage blend;
    shaderProgram shader;
    if (o.batch()) {
        backgroundDecode blendDecode(o.blend);
        if (!ofSetupHeadless(1, 1, error)) {
            blendDecode.join();
            renderFail("no OpenGL: " + error);
        }
        if (!blendDecode.join()) renderFail(o.blend.shown + ": " + blendDecode.failure);
        // A gallery scales the blend from one whole texture.
        if (o.gallery && !blend.load(blendDecode.picture)) renderFail(o.blend.shown + ": " + blend.getLoadError());
        const std::string shaderProblem = loadShaders(shader, o.shaders);
        if (!shaderProblem.empty()) renderFail(shaderProblem);
        makeFolder(o.outDir);
        return renderBatch(o, shader, blendDecode.picture.rows(), blend);
    }

    // One picture: both inputs decode on threads of their own while the
    // context is made and the shaders build.
    backgroundDecode baseDecode(o.bases[0]), blendDecode(o.blend);
    if (!ofSetupHeadless(1, 1, error)) {
        baseDecode.join();
        blendDecode.join();
        renderFail("no OpenGL: " + error);
    }
    const std::string shaderProblem = loadShaders(shader, o.shaders);
    if (!baseDecode.join()) renderFail(o.bases[0].shown + ": " + baseDecode.failure);
    if (!blendDecode.join()) renderFail(o.blend.shown + ": " + blendDecode.failure);
    if (!shaderProblem.empty()) renderFail(shaderProblem);
    renderOutcome outcome;
    if (o.gallery) {
        ofImage base;
        if (!base.load(baseDecode.picture)) renderFail(o.bases[0].shown + ": " + base.getLoadError());
        if (!blend.load(blendDecode.picture)) renderFail(o.blend.shown + ": " + blend.getLoadError());
        outcome = writeGallery(o, shader, base, blend, o.out.path, error);
    } else {
        const ofPixelRows& rows = baseDecode.picture.rows();
        wholeInput base(rows), blendInput(blendDecode.picture.rows());
        outcome = writeBlend(o, shader, base, rows.width, rows.height, blendInput, bandLayout(), o.out.path, error);
    }
    if (outcome == renderOutcome::drawFailed) renderFail("cannot draw the picture: " + error);
    if (outcome != renderOutcome::written) renderFail("cannot write " + o.out.shown + ": " + error);
    return 0;
}
