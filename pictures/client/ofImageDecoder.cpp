// The program's side of out-of-process decoding: the decoders' lifetime
// (one per picture, the next started while the current one decodes, each
// killed once its picture is done, on a deadline or on a broken reply), the
// two requests of a load with the shared memory made for the pixels, each
// reply checked (ofReplyChecks.h) before a size is believed or the memory is
// mapped.
#include "ofImageDecoder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <utility>

#include "ofAnimationReply.h"
#include "ofDecoderProtocol.h"
#include "ofExecutable.h"
#include "ofPathNames.h"
#include "ofPictureFile.h"
#include "ofReplyChecks.h"

namespace {

using clock = std::chrono::steady_clock;
namespace protocol = ofDecoderProtocol;

const ofPictureResult crashed = ofPictureResult::damaged("the decoder crashed reading it");
const ofPictureResult hungOrWrong = ofPictureResult::damaged("the decoder hung or answered wrongly reading it");
const ofPictureResult notAtAFraction(ofRefusalKind::notSupported, "it does not decode at a fraction of its size");

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

protocol::request requestOf(uint32_t kind) {
    protocol::request message;
    message.kind = kind;
    return message;
}

enum class received { reply, end, broken };

// One reply by `deadline`, with the descriptor it carries (at most one; -1
// when none). `end` when the decoder closed its end (it died) without a
// word; `broken`, with nothing left open, on a time-out or anything but
// exactly one whole reply of this protocol.
received receiveReply(int socket, clock::time_point deadline, protocol::reply& reply, int& fd) {
    fd = -1;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return received::broken;
        struct pollfd ready = {socket, POLLIN, 0};
        const int polled = poll(&ready, 1, int(std::min<int64_t>(left, INT_MAX)));
        if (polled > 0) break;
        if (polled < 0 && errno != EINTR) return received::broken;
    }
    protocol::reply message;
    int passed = -1;
    const protocol::receipt got = protocol::receiveMessage(socket, &message, sizeof message, passed, true);
    if (got == protocol::receipt::end) return received::end;
    if (got == protocol::receipt::broken) return received::broken;
    if (message.magic != protocol::magic || message.version != protocol::version) {
        if (passed >= 0) close(passed);
        return received::broken;
    }
    fd = passed;
    reply = message;
    return received::reply;
}

// New shared memory of `byteCount` bytes for an animation's frames, sealed
// against growing and shrinking (and against new seals); -1 when there is
// none. Frames are mapped as a whole by their own reply, apart from the pool
// of still pictures' blocks.
int sealedMemory(uint64_t byteCount) {
    const int fd = memfd_create("quorvane-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (ftruncate(fd, off_t(byteCount)) == 0 && fcntl(fd, F_ADD_SEALS, protocol::requiredSeals) == 0) return fd;
    close(fd);
    return -1;
}

bool replyWaiting(int socket) {
    struct pollfd ready = {socket, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The decoder
// ---------------------------------------------------------------------------

int64_t ofDecodeDeadlineMs(uint64_t bytes) {
    // Two seconds for any picture, and a second more for every 64 MB: a
    // 16-bit 8000 x 8000 PNG at the budget's edge decodes in a few seconds
    // even on a busy machine, while a picture that hangs the decoder holds
    // its load up for no longer than its size could justify.
    return 2000 + int64_t(std::min(bytes, ofMaxDecodedBytes) / (uint64_t(64) << 10));
}

ofImageDecoder::ofImageDecoder() : ofImageDecoder(installedProgram()) {}

ofImageDecoder::ofImageDecoder(std::string program)
    : program(std::move(program)),
      process(new ofDecoderProcess),
      next(new ofDecoderProcess),
      retired(new ofDecoderProcess) {}

ofImageDecoder::~ofImageDecoder() {
    stop();
    next->end();
    retired->end();
}

std::string ofImageDecoder::installedProgram() {
    const std::string folder = ofExecutableFolder();
    if (folder.empty()) return "";
    for (const std::string& candidate : {folder + "/quorvane-decoder", folder + "/../lib/quorvane/quorvane-decoder"})
        if (ofIsProgram(candidate)) return candidate;
#ifdef QUORVANE_BINARY_DIR
    // A program of the build (the viewer, or a test) uses the build's
    // decoder; an installed one never looks there.
    const std::string build = ofRealPath(QUORVANE_BINARY_DIR);
    if (!build.empty() && (folder == build || folder.compare(0, build.size() + 1, build + "/") == 0) &&
        ofIsProgram(build + "/quorvane-decoder"))
        return build + "/quorvane-decoder";
#endif
    return "";
}

bool ofImageDecoder::running() {
    if (!process->started()) return false;
    if (process->hasEnded()) {  // ended (idle, or killed) since the last load
        stop();
        return false;
    }
    // Between loads the decoder says nothing (but its first word): anything
    // readable now is its end, or a message nobody asked for.
    struct pollfd idle = {process->socket(), POLLIN, 0};
    if (saidReady && poll(&idle, 1, 0) != 0) {
        stop();
        return false;
    }
    return true;
}

void ofImageDecoder::stop() {
    if (process->started()) {
        process->end();
        endedPeakKb = process->lastPeakKb();
    }
    saidReady = false;
}

void ofImageDecoder::retire() {
    if (!process->started()) return;
    collectRetired();  // long dead by now
    // SIGKILL leaves it no further step: whatever it still wrote in the
    // instant before it died is no more than it could have written before.
    process->kill();
    std::swap(process, retired);
    saidReady = false;
}

void ofImageDecoder::collectRetired() {
    if (!retired->started()) return;
    retired->end();
    endedPeakKb = retired->lastPeakKb();
}

long ofImageDecoder::lastDecoderPeakKb() {
    collectRetired();
    return endedPeakKb;
}

bool ofImageDecoder::greeted(bool& gone) {
    gone = false;
    if (saidReady) return true;
    // Its start does not count against a picture's deadline: a busy machine
    // can take seconds to load a process's libraries.
    protocol::reply hello;
    int unexpected = -1;
    const received word = receiveReply(
        process->socket(), process->startedAt() + std::chrono::milliseconds(protocol::startDeadlineMs), hello, unexpected);
    gone = word == received::end;
    if (word != received::reply) return false;
    if (unexpected >= 0) close(unexpected);
    // Its word alone is not believed: a decoder that did not confine itself
    // (a loader told to run something else first) gets no picture.
    saidReady = unexpected < 0 && hello.kind == protocol::ready && process->confined();
    return saidReady;
}

ofImageDecoder::attempt ofImageDecoder::refusedFor(const protocol::reply& refusal) {
    const ofPictureResult why = protocol::refusalIn(refusal);
    return why ? attempt{outcome::decoderBroke, {}} : attempt{outcome::refused, why};
}

ofPictureResult ofImageDecoder::unavailable() const {
    return program.empty() ? ofPictureResult::decoderMissing(ofExecutableFolder())
                           : ofPictureResult::decoderNotStarted(program);
}

bool ofImageDecoder::start() {
    if (running()) return true;
    if (program.empty()) return false;
    // The one started while the last picture decoded, if it still runs.
    if (next->started() && !next->hasEnded()) {
        std::swap(process, next);
        return true;
    }
    next->end();
    return process->start(program);
}

void ofImageDecoder::startNext() {
    if (!next->started() && !program.empty()) next->start(program);
}

ofPictureResult ofImageDecoder::load(const std::string& path, int maxSide, const ofPictureDelivery& delivery) {
    ofDecodedPicture picture;
    ofAnimationPtr frames;
    const ofPictureResult result = decode(path, maxSide, ofMaxDecodedBytes, picture, delivery.sized, delivery.rowsDone,
                                          delivery.animated ? &frames : nullptr);
    if (result && frames) {
        delivery.animated(frames);
        return result;
    }
    if (result && delivery.partial && picture.rowsFromFile() < picture.rows().height)
        delivery.partial(picture.rowsFromFile());
    if (result && delivery.decoded) delivery.decoded(picture.rows());
    return result;
}

ofPictureResult ofImageDecoder::decode(const std::string& path, int maxSide, uint64_t maxBytes, ofDecodedPicture& out,
                                       const ofWhileDecoding& whileDecoding, const ofRowsDecoded& rowsDecoded,
                                       ofAnimationPtr* frames) {
    if (path.empty()) return {ofRefusalKind::cannotBeRead, "no file was named"};
    if (maxSide <= 0) return {ofRefusalKind::tooLarge, "no side is allowed"};
    maxSide = std::min(maxSide, protocol::maxSide);
    // One wait for the header, shared by the tries: a decoder that ends just
    // before the deadline leaves the next no more than is left of it.
    int64_t headerWaitMs = ofHeaderDeadlineMs;
    attempt tried = request(path, maxSide, maxBytes, out, whileDecoding, rowsDecoded, frames, headerWaitMs);
    if (tried.result == outcome::decoderGone) {
        // Gone before it said a word of this picture: killed, or ended while
        // idle. The picture gets one fresh decoder; one that dies of the
        // picture's own header dies again.
        stop();
        if (headerWaitMs <= 0) {
            tried = {outcome::decoderBroke, {}};
        } else {
            tried = start() ? request(path, maxSide, maxBytes, out, whileDecoding, rowsDecoded, frames, headerWaitMs)
                            : attempt{outcome::refused, unavailable()};
        }
    }
    // A decoder that broke down without a word of why: the picture is taken
    // for damaged.
    if ((tried.result == outcome::decoderBroke || tried.result == outcome::decoderGone) && tried.why)
        tried.why = tried.result == outcome::decoderGone ? crashed : hungOrWrong;
    if (tried.result != outcome::notSent) {
        // A decoder serves one picture: one that a picture took over gets no
        // other file. The next one starts now, while the program goes on.
        retire();
        start();
    }
    return tried.result == outcome::decoded ? ofPictureResult() : tried.why;
}

ofImageDecoder::attempt ofImageDecoder::request(const std::string& path, int maxSide, uint64_t maxBytes,
                                                ofDecodedPicture& out, const ofWhileDecoding& whileDecoding,
                                                const ofRowsDecoded& rowsDecoded, ofAnimationPtr* frames,
                                                int64_t& headerWaitMs) {
    // The file is opened here, where the user's rights and the program's
    // rules apply; the decoder only reads the descriptor it is handed.
    ofPictureResult unopened;
    const int file = ofOpenPictureFile(path, &unopened);
    if (file < 0) return {outcome::notSent, unopened};
    if (!running() && !start()) {
        close(file);
        return {outcome::notSent, unavailable()};
    }
    bool gone = false;
    if (!greeted(gone)) {
        close(file);
        // Ended, or silent, before its word that it runs: it cannot start.
        return {gone ? outcome::decoderGone : outcome::decoderBroke, unavailable()};
    }
    // The decoder of the next picture loads its libraries meanwhile.
    startNext();
    protocol::reply header;
    const attempt promised =
        askHeader(file, ofFileNameOf(path), maxSide, maxBytes, frames != nullptr, header, headerWaitMs);
    if (promised.result != outcome::decoded) return promised;
    if (header.frameCount != 0) return receiveFrames(header, *frames);
    return askPixels(header, maxBytes, out, whileDecoding, rowsDecoded);
}

ofImageDecoder::attempt ofImageDecoder::askHeader(int file, const std::string& name, int maxSide, uint64_t maxBytes,
                                                  bool wantFrames, protocol::reply& header,
                                                  int64_t& headerWaitMs) {
    const int socket = process->socket();
    protocol::request ask = requestOf(protocol::askHeader);
    ask.maxSide = maxSide;
    ask.maxBytes = maxBytes;
    ask.wantFrames = wantFrames ? 1 : 0;
    std::memcpy(ask.name, name.data(), std::min(name.size(), sizeof ask.name - 1));
    const bool sent = protocol::sendMessage(socket, &ask, sizeof ask, file);
    close(file);
    int unexpected = -1;
    const auto asked = clock::now();
    const received answer =
        sent ? receiveReply(socket, asked + std::chrono::milliseconds(headerWaitMs), header, unexpected) : received::end;
    headerWaitMs -= std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - asked).count();
    if (answer == received::end) return {outcome::decoderGone, {}};
    if (answer == received::broken) return {outcome::decoderBroke, {}};
    if (unexpected >= 0) {
        close(unexpected);
        return {outcome::decoderBroke, {}};
    }
    if (header.kind == protocol::refused) return refusedFor(header);
    // Frames come only to a program that asked for them, within its limits.
    if (header.frameCount != 0)
        return wantFrames && ofAnimationPromiseAcceptable(header, maxSide, maxBytes) ? attempt{outcome::decoded, {}}
                                                                                     : attempt{outcome::decoderBroke, {}};
    // It was told the limits: a promise past them is no honest answer.
    if (!ofReplyChecks::promiseAcceptable(header, maxSide, maxBytes)) return {outcome::decoderBroke, {}};
    return {outcome::decoded, {}};
}

ofImageDecoder::attempt ofImageDecoder::askPixels(const protocol::reply& header, uint64_t maxBytes,
                                                  ofDecodedPicture& out, const ofWhileDecoding& whileDecoding,
                                                  const ofRowsDecoded& rowsDecoded) {
    // The memory the pixels go into is made here, from the promise (or kept
    // from an earlier picture, wiped, when one as large is free): the
    // decoder can neither make nor grow any.
    // A fraction of the picture, when one is asked for, or none of it.
    int n = 1;
    if (scaleFor) {
        n = scaleFor(header.width, header.height);
        if (n != 2 && n != 4 && n != 8) return {outcome::refused, notAtAFraction};
    }
    protocol::reply expected = header;
    expected.width = (header.width + n - 1) / n;
    expected.height = (header.height + n - 1) / n;
    // Rows asked for with a filler byte take a byte more a pixel: only
    // where the budget has room for them.
    protocol::reply filled = expected;
    filled.channels = 4;
    const bool fill = withFiller && header.channels == 3 &&
                      ofReplyChecks::pictureMemoryBytes(filled, maxBytes) +
                              ofTextureBytes(uint64_t(filled.width), uint64_t(filled.height), 4) <=
                          maxBytes;
    std::shared_ptr<ofPictureMemory> shared =
        ofTakePictureMemory(ofReplyChecks::pictureMemoryBytes(fill ? filled : expected, maxBytes));
    if (!shared) return {outcome::refused, {ofRefusalKind::outOfMemory, "there is not enough memory for its pixels"}};
    const uint64_t memoryBytes = shared->bytes;
    const int socket = process->socket();
    protocol::request ask = requestOf(protocol::askPixels);
    ask.memoryBytes = memoryBytes;
    ask.acceptPartial = acceptsPartial ? 1 : 0;
    ask.withFiller = fill ? 1 : 0;
    ask.scaleDenominator = uint32_t(n);
    if (!protocol::sendMessage(socket, &ask, sizeof ask, shared->fd)) return {outcome::decoderBroke, {}};
    const auto deadline =
        clock::now() + std::chrono::milliseconds(ofDecodeDeadlineMs(ofReplyChecks::loadEstimate(header, maxBytes)));
    if (whileDecoding) whileDecoding(header.width, header.height, header.channels);
    protocol::reply pixels;
    int unexpected = -1;
    const received reply = receiveReply(socket, deadline, pixels, unexpected);
    if (reply != received::reply || unexpected >= 0) {
        if (unexpected >= 0) close(unexpected);
        return {outcome::decoderBroke, reply == received::end ? crashed : ofPictureResult()};
    }
    if (pixels.kind == protocol::refused) return refusedFor(pixels);
    // Rows decoded one by one come as they are done: never turned, and laid
    // out as the header promised, or as asked for (a filler byte where the
    // decoder gives one, a fraction of the sides, which comes so or not at
    // all).
    const bool streamed = pixels.kind == protocol::rowsStarted;
    if (n > 1 && !streamed) return {outcome::decoderBroke, {}};
    if (streamed && fill && pixels.channels == 4) expected.channels = 4;
    if (!ofReplyChecks::pixelsAcceptable(pixels, expected, memoryBytes, maxBytes) ||
        (streamed && (pixels.width != expected.width || pixels.height != expected.height ||
                      pixels.channels != expected.channels)))
        return {outcome::decoderBroke, {}};
    ofDecodedPicture picture;
    placePixels(pixels, std::move(shared), picture);
    if (streamed) {
        rowsPicture = &picture;
        const attempt rows = receiveRows(pixels, deadline, picture, rowsDecoded);
        rowsPicture = nullptr;
        if (rows.result != outcome::decoded) return rows;
    }
    out = std::move(picture);
    return {outcome::decoded, {}};
}

void ofImageDecoder::placePixels(const protocol::reply& pixels, std::shared_ptr<ofPictureMemory> shared,
                                 ofDecodedPicture& picture) {
    ofPixelRows& rows = picture.pixelRows;
    rows.width = pixels.width;
    rows.height = pixels.height;
    rows.channels = pixels.channels;
    rows.blueFirst = pixels.blueFirst != 0;
    rows.stride = long(pixels.rowStride);
    rows.top = shared->mapping + pixels.topRowOffset;
    picture.memory = std::move(shared);
    picture.fileRows = rows.height;
}

ofImageDecoder::attempt ofImageDecoder::receiveFrames(const protocol::reply& header, ofAnimationPtr& frames) {
    const uint64_t memoryBytes = ofAnimationMemoryBytes(header);
    const int shared = sealedMemory(memoryBytes);
    if (shared < 0) return {outcome::refused, {ofRefusalKind::outOfMemory, "there is not enough memory for its frames"}};
    protocol::request askPixels = requestOf(protocol::askPixels);
    askPixels.memoryBytes = memoryBytes;
    if (!protocol::sendMessage(process->socket(), &askPixels, sizeof askPixels, shared)) {
        close(shared);
        return {outcome::decoderBroke, {}};
    }
    const auto deadline = clock::now() + std::chrono::milliseconds(ofDecodeDeadlineMs(2 * memoryBytes));
    protocol::reply reply;
    int unexpected = -1;
    const received got = receiveReply(process->socket(), deadline, reply, unexpected);
    if (unexpected >= 0) close(unexpected);
    attempt tried = {outcome::decoderBroke, got == received::end ? crashed : ofPictureResult()};
    if (got == received::reply && unexpected < 0 && reply.kind == protocol::refused) {
        tried = refusedFor(reply);
    } else if (got == received::reply && unexpected < 0 && ofFramesAcceptable(reply, header)) {
        frames = ofMapAnimation(shared, reply);
        tried = frames ? attempt{outcome::decoded, {}}
                       : attempt{outcome::refused, {ofRefusalKind::outOfMemory, "there is not enough memory to map its frames"}};
    }
    close(shared);
    return tried;
}

ofImageDecoder::attempt ofImageDecoder::receiveRows(const protocol::reply& layout, clock::time_point deadline,
                                                    ofDecodedPicture& picture, const ofRowsDecoded& rowsDecoded) {
    // The rows the decoder says are done only ever grow, up to the picture's
    // height: within the sealed memory mapped here, so that no word of the
    // decoder's can make this side read outside it. Rows it did not write
    // read as zeros, never as anything of this process.
    int done = 0, handedOn = 0;
    for (;;) {
        protocol::reply word;
        int unexpected = -1;
        if (receiveReply(process->socket(), deadline, word, unexpected) != received::reply)
            return {outcome::decoderBroke, {}};
        if (unexpected >= 0) {
            close(unexpected);
            return {outcome::decoderBroke, {}};
        }
        if (word.kind == protocol::refused) return refusedFor(word);  // damage found on the way
        if (word.kind == protocol::pixelsReady) {
            // Every row, or, where this side accepts it, the rows of a file
            // that ended early: those told done, at least one.
            const bool whole = done == layout.height && word.rowsFromFile == layout.height;
            const bool part = acceptsPartial && done > 0 && word.rowsFromFile == done;
            if (!(whole || part) || !ofReplyChecks::sameLayout(word, layout)) return {outcome::decoderBroke, {}};
            picture.fileRows = done;
            break;
        }
        if (word.kind != protocol::rowsDone || word.rows <= done || word.rows > layout.height)
            return {outcome::decoderBroke, {}};
        done = word.rows;
        // Words that came meanwhile are taken first, so that the rows go on
        // in as few strips as the wait allows.
        if (replyWaiting(process->socket())) continue;
        if (rowsDecoded) rowsDecoded(picture.rows(), handedOn, done);
        handedOn = done;
    }
    if (rowsDecoded && handedOn < done) rowsDecoded(picture.rows(), handedOn, done);
    return {outcome::decoded, {}};
}

ofImageDecoder& ofSharedImageDecoder() {
    static ofImageDecoder decoder;
    return decoder;
}
