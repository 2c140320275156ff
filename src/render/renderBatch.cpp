// The batch pipeline. The GL thread walks the pictures in order; a decoding
// thread works ahead of it and encoding threads behind it, each stage handing
// over through a short queue, so that at most a few pictures are held at
// once whatever the folder's size.
#include "renderBatch.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ofImageDecoder.h"
#include "blendRender.h"
#include "ofImage.h"
#include "ofPictureBudget.h"
#include "ofTexture.h"
#include "renderAnimation.h"
#include "renderInputs.h"
#include "renderProgress.h"

namespace {

struct job {
    namedFile base;
    namedFile out;
    std::string failure;  ///< set once the picture has failed
    ofDecodedPicture picture;
    ofAnimationPtr frames;  ///< an animated base's, when its frames are wanted
    bool decoded = false;  ///< the decoding stage is done with it
};

struct encoding {
    size_t index;
    renderedPicture picture;
};

// Outputs that would be lost or would destroy an input are refused before
// anything is drawn: two bases of the same name (from two folders, or with
// two endings) would write the same file, and an output folder holding the
// pictures would have a base replaced by its own render.
void planOutputs(const renderOptions& o, std::vector<job>& jobs) {
    std::set<fileIdentity> inputs;
    fileIdentity id;
    if (identifyFile(o.blend.path, id)) inputs.insert(id);
    for (const job& j : jobs)
        if (identifyFile(j.base.path, id)) inputs.insert(id);
    std::map<std::string, std::string> taken;  // output name -> the base that has it
    const std::string folder = o.outDir.shown.empty() || o.outDir.shown.back() == '/' ? o.outDir.shown
                                                                                      : o.outDir.shown + "/";
    for (job& j : jobs) {
        const std::string name = batchOutputName(j.base.path, o.ending);
        j.out = {folder + name, o.outDir.path + "/" + name};
        auto [earlier, isNew] = taken.emplace(name, j.base.shown);
        if (!isNew)
            j.failure = "its output " + j.out.shown + " is also that of " + renderProgress::printable(earlier->second);
        else if (identifyFile(j.out.path, id) && inputs.count(id))
            j.failure = "its output " + j.out.shown + " would replace one of the pictures being read";
    }
}

class pipeline {
public:
    pipeline(const renderOptions& o, shaderProgram& shader, ofImage& blend, const ofAnimation* blendFrames,
             std::vector<job>& jobs)
        : o(o), shader(shader), blend(blend), blendFrames(blendFrames), jobs(jobs), progress(jobs.size(), isatty(STDERR_FILENO) == 1) {
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        encoderCount = std::clamp(cores / 4, 1, 4);
        maxPending = size_t(encoderCount) + 1;
    }

    int run() {
        std::thread decoderThread([this] { decodeAll(); });
        std::vector<std::thread> encoders;
        for (int e = 0; e < encoderCount; ++e) encoders.emplace_back([this] { encodeAll(); });
        drawAll();
        {
            std::lock_guard<std::mutex> hold(lock);
            drawingDone = true;
        }
        changed.notify_all();
        decoderThread.join();
        for (std::thread& t : encoders) t.join();
        progress.finish();
        return progress.failures() == 0 ? 0 : 1;
    }

private:
    // --- decoding, ahead of the GL thread ----------------------------------

    void decodeAll() {
        ofImageDecoder decoder;  // a decoder process of this thread's own
        for (size_t i = 0; i < jobs.size(); ++i) {
            {
                // One picture decoded ahead of the one being drawn: enough
                // to keep the GL thread fed, and all a 24-megapixel batch
                // holds of decoded pixels.
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return i <= drawnUpTo + 1; });
            }
            job& j = jobs[i];
            std::string why = j.failure.empty() ? unreadablePicture(j.base.path) : j.failure;
            if (why.empty())
                why = decoder.decode(j.base.path, maxSide, ofMaxDecodedBytes, j.picture, {}, {},
                                     animationWanted(o) ? &j.frames : nullptr)
                          .text();
            {
                std::lock_guard<std::mutex> hold(lock);
                j.failure = why;
                j.decoded = true;
            }
            changed.notify_all();
        }
    }

    // --- drawing, on the GL thread -----------------------------------------

    void drawAll() {
        ofImage base;
        for (size_t i = 0; i < jobs.size(); ++i) {
            job& j = jobs[i];
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return j.decoded; });
            }
            progress.drawing(j.base.shown);
            renderedPicture picture;
            std::string why = j.failure;
            if (why.empty()) why = base.loadRows(j.frames ? j.frames->frame(0) : j.picture.rows()).text();
            j.picture.reset();
            {
                std::lock_guard<std::mutex> hold(lock);
                drawnUpTo = i;
            }
            changed.notify_all();
            if (why.empty() && (j.frames || blendFrames || o.frame > 0)) {
                // An animation is drawn and written here, frame by frame.
                why = renderAnimation(o, shader, base, blend, j.frames.get(), blendFrames, j.out);
                j.frames.reset();
                if (why.empty()) progress.written();
                else progress.failed(j.base.shown, why);
                continue;
            }
            if (why.empty() && !renderRequested(o, shader, base, blend, picture, why)) why = "cannot be drawn: " + why;
            if (!why.empty()) {
                progress.failed(j.base.shown, why);
                continue;
            }
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return pending.size() < maxPending; });
            pending.push_back({i, std::move(picture)});
            hold.unlock();
            changed.notify_all();
        }
    }

    // --- encoding, behind it ------------------------------------------------

    void encodeAll() {
        for (;;) {
            encoding next;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return !pending.empty() || drawingDone; });
                if (pending.empty()) return;
                next = std::move(pending.front());
                pending.pop_front();
            }
            changed.notify_all();
            const job& j = jobs[next.index];
            std::string error;
            if (ofSaveImage(j.out.path, next.picture.rows(), o.save, error))
                progress.written();
            else
                progress.failed(j.base.shown, "cannot write " + j.out.shown + ": " + error);
        }
    }

    const renderOptions& o;
    shaderProgram& shader;
    ofImage& blend;
    const ofAnimation* blendFrames;
    std::vector<job>& jobs;
    renderProgress progress;
    const int maxSide = ofTexture::maxTextureSize();  // asked on the GL thread
    int encoderCount = 1;
    size_t maxPending = 2;

    std::mutex lock;
    std::condition_variable changed;
    size_t drawnUpTo = 0;  ///< the picture the GL thread has taken last
    bool drawingDone = false;
    std::deque<encoding> pending;
};

}  // namespace

std::string batchOutputName(const std::string& base, const std::string& ending) {
    const size_t slash = base.find_last_of('/');
    std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ending;
}

int renderBatch(const renderOptions& options, shaderProgram& shader, ofImage& blend, const ofAnimation* blendFrames) {
    std::vector<job> jobs(options.bases.size());
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i].base = options.bases[i];
    planOutputs(options, jobs);
    return pipeline(options, shader, blend, blendFrames, jobs).run();
}
