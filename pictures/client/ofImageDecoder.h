// Decoding pictures in the decoder process (quorvane-decoder), never in
// this one: the file is opened here and handed over, the decoder answers
// with the header, this side checks it against the texture-size limit and
// the budget, and only then are the pixels decoded into shared memory made
// here (or kept from an earlier picture, wiped: ofPictureMemory.h) and
// sealed against growing and shrinking, mapped here.
//
// The decoder is old code reading outside input: it may crash, hang, run
// out of memory, answer nonsense, or be taken over by the picture. Each of
// these fails the one load, as an unreadable file does. Every picture gets
// a decoder of its own, started while the one before works, so that no file
// reaches a decoder an earlier picture took over. A load never waits longer
// than its deadlines: ofHeaderDeadlineMs for the header, whatever the file's
// size (and all the tries of one load together), and for the pixels a few
// seconds, more for a larger promised picture as counted here from its
// sides, never more than a picture at the budget's edge gets (see
// ofDecodeDeadlineMs).
//
// A decoder is a picture source (ofPictureSource.h): a program installs its
// shared one at start, so that the framework's images load through it.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ofAnimation.h"
#include "ofDecodedPicture.h"
#include "ofDecoderProcess.h"
#include "ofDecoderProtocol.h"
#include "ofPictureBudget.h"
#include "ofPictureResult.h"
#include "ofPictureSource.h"
#include "ofPixelRows.h"

/// Rows of a picture that decodes row by row, handed over as they are done:
/// `rows` is the whole picture (mapped, all of it readable), of which rows
/// `firstRow` to `endRow` - 1 are new since the last call. The rows before
/// come in earlier calls, from row 0 on, in order.
using ofRowsDecoded = std::function<void(const ofPixelRows& rows, int firstRow, int endRow)>;

/// The wall-clock limit of the header step, in ms, whatever the file's
/// size: reading a header takes a small part of it, and a file whose header
/// takes longer (an endless comment in a sparse file of terabytes) or a
/// decoder that sleeps is given up then.
constexpr int64_t ofHeaderDeadlineMs = 2000;

/// The wall-clock limit of the pixel step, in ms, by `bytes`: what a
/// picture of the promised sides can take at most, as this side counts it
/// (never what the decoder says), counted at most to the budget
/// (ofMaxDecodedBytes): 2 s and 1 s for every 64 MB, at most about 18 s.
int64_t ofDecodeDeadlineMs(uint64_t bytes);

/// The decoder processes of one thread and the requests to them, one at a
/// time: the one that gets the next picture, and while it decodes, the one
/// started for the picture after. Not to be shared between threads (a
/// decoder dies with the thread that started it): use one per thread.
class ofImageDecoder : public ofPictureSource {
public:
    /// The installed decoder: beside this program, else in ../lib/quorvane/
    /// from its folder, else (for a program inside the build folder) the
    /// build's.
    ofImageDecoder();
    /// A given decoder program (the tests' stand-ins).
    explicit ofImageDecoder(std::string program);
    ~ofImageDecoder() override;
    ofImageDecoder(const ofImageDecoder&) = delete;
    ofImageDecoder& operator=(const ofImageDecoder&) = delete;

    /// Starts the decoder of the next picture unless one runs, so that its
    /// start-up overlaps whatever the program does next (it ends by itself
    /// after a few seconds without a picture). False when it cannot be
    /// started.
    bool start();

    /// Decodes the file at `path` (used as given) into `out`: loaded, with the
    /// pixels of a picture whose sides are 1 to `maxSide` (and to 65535,
    /// whatever is asked) and whose load holds at most `maxBytes`; refused,
    /// with why, for anything else, `out` untouched.
    /// `whileDecoding` runs with the promised size and channels while the
    /// decoder decodes the pixels (to ready a texture meanwhile). For a
    /// picture the decoder gives row by row, `rowsDecoded` then runs each
    /// time more rows are done, between the waits for the next (to upload
    /// them meanwhile); it has seen every row once decode has loaded, and
    /// may have seen some of a picture that fails after all.
    /// With `frames`, an animation (an animated GIF or WebP) comes instead
    /// as every frame of it, composed, into `*frames`, `out` untouched (and
    /// neither callback runs); a still picture comes into `out` as ever.
    ofPictureResult decode(const std::string& path, int maxSide, uint64_t maxBytes, ofDecodedPicture& out,
                           const ofWhileDecoding& whileDecoding = {}, const ofRowsDecoded& rowsDecoded = {},
                           ofAnimationPtr* frames = nullptr);

    /// The picture source's load: decode within the budget of one load
    /// (ofMaxDecodedBytes), the rows handed on as they come.
    ofPictureResult load(const std::string& path, int maxSide, const ofPictureDelivery& delivery) override;

    /// Whether a JPEG or PNG that ends early is decoded as far as its rows
    /// go (the rest zero: see ofDecodedPicture::rowsFromFile) instead of
    /// refused; off at first.
    void setAcceptPartial(bool accept) { acceptsPartial = accept; }
    /// Whether an opaque colour picture that decodes row by row (a
    /// baseline JPEG) comes as four bytes a pixel, red first, the fourth
    /// 255, the layout a texture takes without a conversion; off at first.
    void setWithFiller(bool with) { withFiller = with; }
    /// With `pick` (empty at first: every picture at its own size), the
    /// next decodes are of a fraction of the picture only, for a first look
    /// at one shown small: `pick` gets the header's sides and answers the
    /// denominator (2, 4 or 8; libjpeg's scaled transform, each side rounded
    /// up). A picture it picks no fraction for, or that does not decode at
    /// one (anything but a baseline JPEG), is refused as not supported.
    void setScaleFor(std::function<int(int width, int height)> pick) { scaleFor = std::move(pick); }
    /// While `rowsDecoded` runs: the memory the rows lie in, to hold them
    /// mapped past the call (the rows of a decode that fails are let go
    /// when decode returns).
    std::shared_ptr<ofPictureMemory> rowsMemory() const { return rowsPicture ? rowsPicture->holder() : nullptr; }

    /// The decoder's process id, 0 when none runs (for tests).
    int processId() const { return process->processId(); }
    /// The peak resident memory of the decoder that ended last (the one of
    /// the last picture, once it is decoded), in kB (for tests and
    /// benchmarks); waits for that decoder's end.
    long lastDecoderPeakKb();

    /// Where the default decoder program is, "" when it is nowhere.
    static std::string installedProgram();

private:
    bool running();
    void stop();
    /// The decoder of the picture just done killed, and waited for only at
    /// the next picture's end (or when its peak is asked): its teardown (a
    /// big picture's memory unmapped) does not hold up the load's answer.
    void retire();
    /// Waits for the decoder retired last, if any, and keeps its peak.
    void collectRetired();
    /// notSent: refused before the decoder saw anything of it.
    enum class outcome { decoded, refused, notSent, decoderBroke, decoderGone };
    /// How one request went, and why it was refused when the side that
    /// found out said so.
    struct attempt {
        outcome result;
        ofPictureResult why;
    };
    /// `headerWaitMs`: how long the header may still be waited for, less
    /// what this request waited.
    attempt request(const std::string& path, int maxSide, uint64_t maxBytes, ofDecodedPicture& out,
                    const ofWhileDecoding& whileDecoding, const ofRowsDecoded& rowsDecoded, ofAnimationPtr* frames,
                    int64_t& headerWaitMs);
    /// The header step: the open `file` (closed here) handed over, with
    /// `wantFrames` an animation asked for as one, the promise received into
    /// `header` and checked, within `headerWaitMs` (less what it waited);
    /// decoded means go on.
    attempt askHeader(int file, const std::string& name, int maxSide, uint64_t maxBytes, bool wantFrames,
                      ofDecoderProtocol::reply& header, int64_t& headerWaitMs);
    /// After the decoder's header of an animation (checked): its frames.
    attempt receiveFrames(const ofDecoderProtocol::reply& header, ofAnimationPtr& frames);
    /// The pixel step for the promise in `header`: the shared memory made,
    /// handed over, the pixels' layout received, checked and mapped.
    attempt askPixels(const ofDecoderProtocol::reply& header, uint64_t maxBytes, ofDecodedPicture& out,
                      const ofWhileDecoding& whileDecoding, const ofRowsDecoded& rowsDecoded);
    /// Makes `picture` the rows of the `shared` memory as `pixels` lays
    /// them out, holding the memory.
    static void placePixels(const ofDecoderProtocol::reply& pixels, std::shared_ptr<ofPictureMemory> shared,
                            ofDecodedPicture& picture);
    /// After the decoder's rowsStarted `layout`: its words until every row
    /// of `picture` is done, handed on to `rowsDecoded` as they come.
    attempt receiveRows(const ofDecoderProtocol::reply& layout, std::chrono::steady_clock::time_point deadline,
                        ofDecodedPicture& picture, const ofRowsDecoded& rowsDecoded);

    /// A refusal from the decoder, as far as it is believed: one of no
    /// known kind is no sound reply.
    static attempt refusedFor(const ofDecoderProtocol::reply& refusal);
    /// Why no decoder could be started.
    ofPictureResult unavailable() const;

    /// Waits (once) for the decoder's word that it has started: true when it
    /// came; false, with `gone` set when the decoder ended instead.
    bool greeted(bool& gone);

    /// Starts the decoder of the next picture, unless it runs.
    void startNext();

    std::string program;
    std::unique_ptr<ofDecoderProcess> process;  ///< the one that gets the next request
    std::unique_ptr<ofDecoderProcess> next;     ///< started while `process` decodes
    std::unique_ptr<ofDecoderProcess> retired;  ///< killed after its picture, not yet waited for
    bool saidReady = false;                     ///< `process` said it is ready
    bool acceptsPartial = false;
    bool withFiller = false;
    std::function<int(int, int)> scaleFor;
    const ofDecodedPicture* rowsPicture = nullptr;  ///< while its rows come
    long endedPeakKb = 0;
};

/// The program's own decoder, for the thread that loads its images (the
/// program installs it as its picture source).
ofImageDecoder& ofSharedImageDecoder();
