// quorvane-render: the viewer's blend of two pictures written to a file, or
// of many bases with one blend into a folder, from the command line and
// without a display. It draws with the viewer's own shader files, image
// loader and draw pass, on the headless back end.
//
//   quorvane-render [options] BASE BLEND OUT
//   quorvane-render [options] --blend BLEND --out-dir DIR BASE...

#include <string>

#include "blendRender.h"
#include "dataLocation.h"
#include "ofAppHeadless.h"
#include "ofFolders.h"
#include "ofImageDecoder.h"
#include "ofImage.h"
#include "ofImageSave.h"
#include "ofLog.h"
#include "ofPictureSource.h"
#include "renderAnimation.h"
#include "renderBatch.h"
#include "renderInputs.h"
#include "renderOptions.h"
#include "shaderProgram.h"
#include "streamedDecode.h"

namespace {

void checkReadable(const namedFile& file) {
    const std::string why = unreadablePicture(file.path);
    if (!why.empty()) renderFail(file.shown + " " + why);
}

// "" when the shaders built, else why not: the first line of their log.
std::string loadShaders(shaderProgram& shader, const std::string& folder) {
    shader.load(folder + "/myShader");
    if (shader.loaded) return "";
    std::string why = shader.buildLog.substr(0, shader.buildLog.find('\n'));
    while (!why.empty() && why.back() == ' ') why.pop_back();
    return "the shaders in " + folder + " did not build" + (why.empty() ? "" : ": " + why);
}

// The output folder with its parents, as mkdir -p makes them.
void makeFolder(const namedFile& folder) {
    const std::string problem = ofMakeFoldersProblem(folder.path, folder.shown);
    if (!problem.empty()) renderFail(problem);
}

// A decoded picture uploaded whole into `image` (a gallery scales from
// whole textures); the run ends when the card refuses it.
void loadWhole(ofImage& image, const streamedDecode& decoded) {
    const ofPictureResult loaded = image.loadRows(decoded.input().rows(0));
    if (!loaded) renderFail(decoded.file.shown + ": " + loaded.text());
}

}  // namespace

int main(int argc, char** argv) {
    renderOptions o = parseRenderOptions(argc, argv);
    // Its standard output carries only the answers to --help and --version:
    // the framework's lines (a shader's log among them) go nowhere, and what
    // the user must know comes in the renderer's own lines on standard error.
    ofSetLogSink([](const std::string&) {});
    // Pictures named on the GL thread decode in the program's own decoder.
    ofSetPictureSource(&ofSharedImageDecoder());
    ofSharedImageDecoder().setAcceptPartial(o.partial);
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
        streamedDecode blendDecode(o.blend, o.partial, animationWanted(o));
        if (!ofSetupHeadless(1, 1, error)) {
            blendDecode.join();
            renderFail("no OpenGL: " + error);
        }
        const ofPictureResult blendDecoded = blendDecode.result();
        if (!blendDecoded) renderFail(o.blend.shown + ": " + blendDecoded.text());
        // A gallery scales the blend from one whole texture.
        if (o.gallery) loadWhole(blend, blendDecode);
        const std::string shaderProblem = loadShaders(shader, o.shaders);
        if (!shaderProblem.empty()) renderFail(shaderProblem);
        makeFolder(o.outDir);
        return renderBatch(o, shader, blendDecode.input(), blend);
    }

    // One picture: both inputs decode on threads of their own while the
    // context is made and the shaders build.
    streamedDecode baseDecode(o.bases[0], o.partial, animationWanted(o)),
        blendDecode(o.blend, o.partial, animationWanted(o));
    if (!ofSetupHeadless(1, 1, error)) {
        baseDecode.join();
        blendDecode.join();
        renderFail("no OpenGL: " + error);
    }
    const std::string shaderProblem = loadShaders(shader, o.shaders);
    // Two still pictures are drawn band by band as the rows of both come; a
    // picture that fails meanwhile ends the render (its file is never kept),
    // and is named below as if it had failed before it.
    renderOutcome outcome = renderOutcome::inputFailed;
    int width = 0, height = 0, blendWidth = 0, blendHeight = 0;
    const bool streamed = !o.gallery && o.frame <= 0 && shaderProblem.empty() && baseDecode.size(width, height) &&
                          blendDecode.size(blendWidth, blendHeight);
    if (streamed) {
        blendDecode.setWholeBy(height);
        outcome = writeBlend(o, shader, baseDecode, width, height, blendDecode, bandLayout(), o.out.path, error);
    }
    const ofPictureResult baseDecoded = baseDecode.result(), blendDecoded = blendDecode.result();
    if (!baseDecoded) renderFail(o.bases[0].shown + ": " + baseDecoded.text());
    if (!blendDecoded) renderFail(o.blend.shown + ": " + blendDecoded.text());
    if (!shaderProblem.empty()) renderFail(shaderProblem);
    if (!streamed && (baseDecode.input().frames || blendDecode.input().frames || o.frame > 0)) {
        const std::string why = renderAnimation(o, shader, baseDecode.input(), blendDecode.input(), o.out);
        if (!why.empty()) renderFail(why);
        return 0;
    }
    if (o.gallery) {
        ofImage base;
        loadWhole(base, baseDecode);
        loadWhole(blend, blendDecode);
        outcome = writeGallery(o, shader, base, blend, o.out.path, error);
    }
    if (outcome == renderOutcome::drawFailed) renderFail("cannot draw the picture: " + error);
    if (outcome != renderOutcome::written) renderFail("cannot write " + o.out.shown + ": " + error);
    return 0;
}
