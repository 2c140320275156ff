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
#include "ofPictureSource.h"
#include "renderAnimation.h"
#include "renderBatch.h"
#include "renderInputs.h"
#include "renderOptions.h"
#include "shaderProgram.h"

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

// A picture decoding on a thread of its own, started at once.
class backgroundDecode {
public:
    /// With `withFrames`, an animation comes with every frame.
    backgroundDecode(const namedFile& file, bool withFrames)
        : file(file), thread([this, withFrames] {
              // The card's limit is not known before the context is made;
              // the upload refuses what it cannot hold.
              ofImageDecoder decoder;  // a decoder process of this thread's own
              decoded = decoder.decode(this->file.path, std::numeric_limits<int>::max(), ofMaxDecodedBytes, picture,
                                       {}, {}, withFrames ? &frames : nullptr);
          }) {}
    ~backgroundDecode() { join(); }
    void join() {
        if (thread.joinable()) thread.join();
    }
    /// Waits for the decode and uploads it into `image`; false when either
    /// failed, with why in failure.
    ofPictureResult upload(ofImage& image) {
        join();
        const ofPictureResult uploaded =
            !decoded ? decoded : frames ? image.loadRows(frames->frame(0)) : image.loadRows(picture.rows());
        picture.reset();
        return uploaded;
    }
    const namedFile file;
    /// The animation's frames, null for a still picture.
    ofAnimationPtr frames;

private:
    ofDecodedPicture picture;
    ofPictureResult decoded;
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
    // Its standard output carries only the answers to --help and --version:
    // the framework's lines (a shader's log among them) go nowhere, and what
    // the user must know comes in the renderer's own lines on standard error.
    ofSetLogSink([](const std::string&) {});
    // Pictures named on the GL thread decode in the program's own decoder.
    ofSetPictureSource(&ofSharedImageDecoder());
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
        if (!ofSetupHeadless(1, 1, error)) renderFail("no OpenGL: " + error);
        ofAnimationPtr blendFrames;
        const ofPictureResult loaded = blend.loadPicture(o.blend.path, animationWanted(o) ? &blendFrames : nullptr);
        if (!loaded) renderFail(o.blend.shown + ": " + loaded.text());
        const std::string shaderProblem = loadShaders(shader, o.shaders);
        if (!shaderProblem.empty()) renderFail(shaderProblem);
        makeFolder(o.outDir);
        return renderBatch(o, shader, blend, blendFrames.get());
    }

    // One picture: both inputs decode on threads of their own while the
    // context is made and the shaders build, then they are uploaded here.
    ofImage base;
    std::string shaderProblem;
    ofPictureResult baseLoaded, blendLoaded;
    ofAnimationPtr baseFrames, blendFrames;
    {
        backgroundDecode baseDecode(o.bases[0], animationWanted(o)), blendDecode(o.blend, animationWanted(o));
        if (!ofSetupHeadless(1, 1, error)) {
            baseDecode.join();
            blendDecode.join();
            renderFail("no OpenGL: " + error);
        }
        shaderProblem = loadShaders(shader, o.shaders);
        baseLoaded = baseDecode.upload(base);
        // The drawing surface (a texture the base's size, allocated and
        // cleared) is made while the blend still decodes; the draw finds it.
        if (baseLoaded && !o.gallery) ofResizeHeadless(int(base.getWidth()), int(base.getHeight()), error);
        blendLoaded = blendDecode.upload(blend);
        baseFrames = baseDecode.frames;
        blendFrames = blendDecode.frames;
    }
    if (!baseLoaded) renderFail(o.bases[0].shown + ": " + baseLoaded.text());
    if (!blendLoaded) renderFail(o.blend.shown + ": " + blendLoaded.text());
    if (!shaderProblem.empty()) renderFail(shaderProblem);
    if (baseFrames || blendFrames || o.frame > 0) {
        const std::string why = renderAnimation(o, shader, base, blend, baseFrames.get(), blendFrames.get(), o.out);
        if (!why.empty()) renderFail(why);
        return 0;
    }
    renderedPicture picture;
    if (!renderRequested(o, shader, base, blend, picture, error)) renderFail("cannot draw the picture: " + error);
    if (!ofSaveImage(o.out.path, picture.rows(), o.save, error))
        renderFail("cannot write " + o.out.shown + ": " + error);
    return 0;
}
