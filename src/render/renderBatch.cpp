// The batch pipeline. The GL thread walks the pictures in order; decoding
// threads work ahead of it, and each picture's writer behind it, so that at
// most a few pictures are held at once whatever the folder's size.
#include "renderBatch.h"

#include "ofPartialPicture.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <limits>
#include <memory>

#include "bandWriter.h"
#include "blendRender.h"
#include "ofImage.h"
#include "ofImageDecoder.h"
#include "ofPathNames.h"
#include "ofPictureBudget.h"
#include "renderInputs.h"
#include "renderProgress.h"
#include "tiledRender.h"

namespace {

struct job {
    namedFile base;
    namedFile out;
    std::string failure;  ///< set once the picture has failed
    ofDecodedPicture picture;
    ofAnimationPtr frames;  ///< an animated base's, when its frames are wanted
    bool decoded = false;  ///< the decoding stage is done with it
};

// Outputs that would be lost or would destroy an input are refused before
// anything is drawn: two bases of the same name (from two folders, or with
// two endings) would write the same file, and an output folder holding the
// pictures would have a base replaced by its own render. An output name
// where no picture may go (a named pipe, another user's planted link) fails
// its picture alone.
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
            j.failure = "its output " + j.out.shown + " is also that of " + earlier->second;
        else if (identifyFile(j.out.path, id) && inputs.count(id))
            j.failure = "its output " + j.out.shown + " would replace one of the pictures being read";
        else if (const std::string why = unwritableOutput(j.out.path); !why.empty())
            j.failure = "cannot write " + j.out.shown + ": " + why;
    }
}

class pipeline {
public:
    pipeline(const renderOptions& o, shaderProgram& shader, const animatedInput& blendInput, ofImage& blend,
             std::vector<job>& jobs)
        : o(o), shader(shader), blendInput(blendInput), blendRows(blendInput.rows(0)), blend(blend), jobs(jobs),
          progress(jobs.size(), isatty(STDERR_FILENO) == 1) {
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        writersAtOnce = size_t(std::clamp(cores / 4, 1, 4)) + 1;
    }

    int run() {
        std::vector<std::thread> decoders;
        for (int d = 0; d < decoderCount; ++d) decoders.emplace_back([this] { decodeAll(); });
        drawAll();
        for (std::thread& t : decoders) t.join();
        while (!writing.empty()) reportOldest();
        progress.finish();
        return progress.failures() == 0 ? 0 : 1;
    }

private:
    // --- decoding, ahead of the GL thread ----------------------------------

    void decodeAll() {
        ofImageDecoder decoder;  // a decoder process of this thread's own
        decoder.setAcceptPartial(o.partial);
        for (;;) {
            size_t i;
            {
                // A few pictures decoded ahead of the one being drawn, on
                // more than one decoder: enough to keep the GL thread fed
                // when decodes take longer than draws.
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return nextToDecode <= drawnUpTo + decodesAhead; });
                if (nextToDecode >= jobs.size()) return;
                i = nextToDecode++;
            }
            job& j = jobs[i];
            std::string why = j.failure.empty() ? unreadablePicture(j.base.path) : j.failure;
            ofDecodedPicture picture;
            ofAnimationPtr frames;
            // Tiles of any picture reach the card; the budget stands.
            if (why.empty())
                why = decoder
                          .decode(j.base.path, std::numeric_limits<int>::max(), ofMaxDecodedBytes, picture, {}, {},
                                  animationWanted(o) ? &frames : nullptr)
                          .text();
            {
                std::lock_guard<std::mutex> hold(lock);
                j.failure = why;
                j.picture = std::move(picture);
                j.frames = std::move(frames);
                j.decoded = true;
            }
            changed.notify_all();
        }
    }

    // --- drawing, on the GL thread; each picture written behind it ---------

    void drawAll() {
        for (size_t i = 0; i < jobs.size(); ++i) {
            job& j = jobs[i];
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return j.decoded; });
            }
            progress.drawing(j.base.shown);
            if (j.failure.empty()) draw(j);
            j.picture.reset();
            j.frames.reset();
            {
                std::lock_guard<std::mutex> hold(lock);
                drawnUpTo = i + 1;
            }
            changed.notify_all();
            if (!j.failure.empty()) progress.failed(j.base.shown, j.failure);
        }
    }

    // Draws one picture; its file is written by a writer of its own, which
    // goes on while the next picture draws.
    void draw(job& j) {
        while (writing.size() >= writersAtOnce) reportOldest();
        // A file that ended early (with --partial): the rest transparent.
        std::vector<unsigned char> withAlpha;
        ofPixelRows partRows;
        const bool part = j.picture.rowsFromFile() < j.picture.rows().height;
        if (part && !ofOpaqueAbove(j.picture.rows(), j.picture.rowsFromFile(), withAlpha, partRows)) {
            j.failure = "there is not enough memory for its pixels";
            return;
        }
        if (part)
            progress.note(j.base.shown, ofPartialReason("drawn", j.picture.rowsFromFile(), j.picture.rows().height) +
                                            ", the rest transparent");
        const ofPixelRows& rows = part ? partRows : j.picture.rows();
        if (j.frames || blendInput.frames || o.frame > 0) {
            // An animation is drawn and written here, frame by frame.
            const std::string why = renderAnimation(o, shader, {j.frames.get(), rows}, blendInput, j.out);
            if (why.empty()) progress.written();
            else j.failure = why;
            return;
        }
        const size_t index = size_t(&j - jobs.data());
        if (o.gallery) {
            ofImage base;
            std::string why;
            const ofPictureResult loaded = base.loadRows(rows);
            if (!loaded) {
                j.failure = loaded.text();
                return;
            }
            outcomeOf(index, writeGallery(o, shader, base, blend, j.out.path, why), why);
            return;
        }
        auto writer = std::make_unique<bandWriter>(j.out.path, rows.width, rows.height, o.keepAlpha ? 4 : 3, o.save,
                                                   defaultBandHeight);
        wholeInput base(rows), blendInput(blendRows);
        std::string why;
        const bool drawn = renderBands(shader, base, rows.width, rows.height, blendInput, o.params, bandLayout(),
                                       *writer, why);
        if (!drawn && why != bandWriterFailed) {
            std::string ignored;
            writer->finish(false, ignored);
            j.failure = "cannot be drawn: " + why;
            return;
        }
        writer->close(drawn);
        writing.push_back({index, std::move(writer)});
    }

    void outcomeOf(size_t index, renderOutcome outcome, const std::string& why) {
        const job& j = jobs[index];
        if (outcome == renderOutcome::written) progress.written();
        else if (outcome == renderOutcome::drawFailed) progress.failed(j.base.shown, "cannot be drawn: " + why);
        else progress.failed(j.base.shown, "cannot write " + j.out.shown + ": " + why);
    }

    // Waits for the oldest file still being written and says how it went.
    void reportOldest() {
        pendingWrite oldest = std::move(writing.front());
        writing.pop_front();
        std::string why;
        const bool written = oldest.writer->finish(true, why);
        outcomeOf(oldest.index, written ? renderOutcome::written : renderOutcome::writeFailed, why);
    }

    struct pendingWrite {
        size_t index;
        std::unique_ptr<bandWriter> writer;
    };

    static constexpr int decoderCount = 2;
    static constexpr size_t decodesAhead = 3;

    const renderOptions& o;
    shaderProgram& shader;
    animatedInput blendInput;
    ofPixelRows blendRows;
    ofImage& blend;
    std::vector<job>& jobs;
    renderProgress progress;
    size_t writersAtOnce = 2;
    std::deque<pendingWrite> writing;  ///< on the GL thread alone, oldest first

    std::mutex lock;
    std::condition_variable changed;
    size_t drawnUpTo = 0;  ///< pictures the GL thread is done with
    size_t nextToDecode = 0;
};

}  // namespace

std::string batchOutputName(const std::string& base, const std::string& ending) { return ofFileStem(base) + ending; }

int renderBatch(const renderOptions& options, shaderProgram& shader, const animatedInput& blendRows, ofImage& blend) {
    std::vector<job> jobs(options.bases.size());
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i].base = options.bases[i];
    planOutputs(options, jobs);
    return pipeline(options, shader, blendRows, blend, jobs).run();
}
