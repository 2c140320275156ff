// The program's side of out-of-process decoding: the decoder's lifetime
// (started early, killed on a deadline or a broken reply, started afresh
// for the next load), the two requests of a load, and the checks every
// reply must pass before a size is believed or shared memory is mapped.
#include "ofImageDecoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "ofDecoderProtocol.h"
#include "ofExecutable.h"
#include "ofPictureFile.h"
#include "ofPictureRefusal.h"

extern char** environ;

namespace {

using clock = std::chrono::steady_clock;
namespace protocol = ofDecoderProtocol;

const std::string crashedReason = ofDamagedReason("the decoder crashed reading it");

// ---------------------------------------------------------------------------
// Finding the decoder program
// ---------------------------------------------------------------------------

bool isProgram(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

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

// ---------------------------------------------------------------------------
// What a reply must hold to be believed
// ---------------------------------------------------------------------------

bool isChannelCount(int32_t channels) { return channels == 1 || channels == 3 || channels == 4; }

// A promise within what was asked: the sides, a layout, and at least the
// bytes that the texture and the shared memory alone would take.
bool promiseAcceptable(const protocol::reply& header, int maxSide, uint64_t maxBytes) {
    if (header.kind != protocol::headerRead || !isChannelCount(header.channels)) return false;
    if (header.width < 1 || header.height < 1 || header.width > maxSide || header.height > maxSide) return false;
    const uint64_t w = uint64_t(header.width), h = uint64_t(header.height);
    const uint64_t least = w * h * uint64_t(header.channels) + ofTextureBytes(w, h, header.channels);
    return header.loadBytes >= least && header.loadBytes <= maxBytes;
}

// The pixels of the promised picture (or of it turned a quarter, by its
// EXIF orientation): every row inside the shared memory, one stride apart
// (rows padded to at most 4 bytes, top down or bottom up), the memory not
// much larger than the rows and, with the texture, within the budget.
bool pixelsAcceptable(const protocol::reply& pixels, const protocol::reply& promise, uint64_t maxBytes) {
    if ((pixels.kind != protocol::pixelsReady && pixels.kind != protocol::rowsStarted) ||
        !isChannelCount(pixels.channels) || pixels.blueFirst > 1)
        return false;
    const bool asPromised = pixels.width == promise.width && pixels.height == promise.height;
    const bool turned = pixels.width == promise.height && pixels.height == promise.width;
    if (!asPromised && !turned) return false;
    const int64_t w = pixels.width, h = pixels.height;  // each 1 to 65535: no product below overflows
    const int64_t rowBytes = w * pixels.channels;
    const int64_t step = pixels.rowStride < 0 ? -pixels.rowStride : pixels.rowStride;
    if (step < rowBytes || step >= rowBytes + 4 || pixels.byteCount > uint64_t(1) << 40 ||
        pixels.topRowOffset > pixels.byteCount)
        return false;
    const int64_t top = int64_t(pixels.topRowOffset), last = top + (h - 1) * pixels.rowStride;
    if (std::min(top, last) < 0 || uint64_t(std::max(top, last) + rowBytes) > pixels.byteCount) return false;
    constexpr uint64_t headerRoom = uint64_t(1) << 20;  // the decoder's own bookkeeping beside the rows
    if (pixels.byteCount > uint64_t(step * h) + headerRoom) return false;
    return pixels.byteCount + ofTextureBytes(uint64_t(w), uint64_t(h), pixels.channels) <= maxBytes;
}

// The shared memory is a sealed memfd of exactly the announced size:
// nothing can shrink it under the mapping (which would fault).
bool sealedOfSize(int fd, uint64_t byteCount) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || uint64_t(info.st_size) != byteCount) return false;
    const int seals = fcntl(fd, F_GET_SEALS);
    return seals >= 0 && (seals & protocol::requiredSeals) == protocol::requiredSeals;
}

// The same layout, word for word: the end of rows repeats their start.
bool sameLayout(const protocol::reply& a, const protocol::reply& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels && a.blueFirst == b.blueFirst &&
           a.rowStride == b.rowStride && a.topRowOffset == b.topRowOffset && a.byteCount == b.byteCount;
}

bool replyWaiting(int socket) {
    struct pollfd ready = {socket, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoded pixels
// ---------------------------------------------------------------------------

ofDecodedPicture::ofDecodedPicture(ofDecodedPicture&& other) noexcept
    : mapping(other.mapping), mappedBytes(other.mappedBytes), pixelRows(other.pixelRows) {
    other.mapping = nullptr;
    other.mappedBytes = 0;
    other.pixelRows = ofPixelRows();
}

ofDecodedPicture& ofDecodedPicture::operator=(ofDecodedPicture&& other) noexcept {
    if (this != &other) {
        reset();
        std::swap(mapping, other.mapping);
        std::swap(mappedBytes, other.mappedBytes);
        std::swap(pixelRows, other.pixelRows);
    }
    return *this;
}

void ofDecodedPicture::reset() {
    // Letting go of a big picture's pages takes tens of milliseconds: done on
    // a thread of its own, so that the load that uploaded them returns now.
    constexpr size_t unmappedElsewhereFrom = size_t(16) << 20;
    if (mapping && mappedBytes >= unmappedElsewhereFrom) {
        try {
            std::thread([mapping = mapping, bytes = mappedBytes] { munmap(mapping, bytes); }).detach();
        } catch (const std::system_error&) {
            munmap(mapping, mappedBytes);
        }
    } else if (mapping) {
        munmap(mapping, mappedBytes);
    }
    mapping = nullptr;
    mappedBytes = 0;
    pixelRows = ofPixelRows();
}

// ---------------------------------------------------------------------------
// The decoder
// ---------------------------------------------------------------------------

int64_t ofDecodeDeadlineMs(uint64_t bytes) {
    // Two seconds for any picture, and a second more for every 64 MB: a
    // 16-bit 8000 x 8000 PNG at the budget's edge decodes in a few seconds
    // even on a busy machine, while a picture that hangs the decoder holds
    // the viewer up for no longer than its size could justify.
    return 2000 + int64_t(bytes / (uint64_t(64) << 10));
}

ofImageDecoder::ofImageDecoder() : program(installedProgram()) {}

ofImageDecoder::ofImageDecoder(std::string program) : program(std::move(program)) {}

ofImageDecoder::~ofImageDecoder() { stop(); }

std::string ofImageDecoder::installedProgram() {
    const std::string folder = ofExecutableFolder();
    if (folder.empty()) return "";
    for (const std::string& candidate : {folder + "/quorvane-decoder", folder + "/../lib/quorvane/quorvane-decoder"})
        if (isProgram(candidate)) return candidate;
#ifdef QUORVANE_BINARY_DIR
    // A program of the build (the viewer, or a test) uses the build's
    // decoder; an installed one never looks there.
    const std::string build = ofRealPath(QUORVANE_BINARY_DIR);
    if (!build.empty() && (folder == build || folder.compare(0, build.size() + 1, build + "/") == 0) &&
        isProgram(build + "/quorvane-decoder"))
        return build + "/quorvane-decoder";
#endif
    return "";
}

bool ofImageDecoder::running() {
    if (pid <= 0) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {  // ended (or was killed) since the last load
        pid = -1;
        stop();
        return false;
    }
    // Between loads the decoder says nothing (but its first word): anything
    // readable now is its end, or a message nobody asked for.
    struct pollfd idle = {socket, POLLIN, 0};
    if (saidReady && poll(&idle, 1, 0) != 0) {
        stop();
        return false;
    }
    return true;
}

void ofImageDecoder::stop() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    pid = -1;
    if (socket >= 0) close(socket);
    socket = -1;
    saidReady = false;
}

bool ofImageDecoder::greeted(bool& gone) {
    gone = false;
    if (saidReady) return true;
    // Its start does not count against a picture's deadline: a busy machine
    // can take seconds to load a process's libraries.
    protocol::reply hello;
    int unexpected = -1;
    const received word =
        receiveReply(socket, startedAt + std::chrono::milliseconds(protocol::startDeadlineMs), hello, unexpected);
    gone = word == received::end;
    if (word != received::reply) return false;
    if (unexpected >= 0) close(unexpected);
    saidReady = unexpected < 0 && hello.kind == protocol::ready;
    return saidReady;
}

ofImageDecoder::outcome ofImageDecoder::refusedFor(const protocol::reply& refusal) {
    failureReason = ofPrintableReason(refusal.reason, sizeof refusal.reason);
    if (failureReason.empty()) failureReason = "refused by the decoder";
    return outcome::refused;
}

std::string ofImageDecoder::unavailableReason() const {
    return ofDecoderUnavailableReason(program, ofExecutableFolder());
}

bool ofImageDecoder::start() {
    if (running()) return true;
    if (program.empty()) return false;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    // The decoder finds its end at a fixed number; dup2 onto it clears the
    // close-on-exec flag, unless it already is that number.
    if (ends[1] == protocol::socketDescriptor) {
        const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, protocol::socketDescriptor + 1);
        close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, ends[1], protocol::socketDescriptor);
    // A clean signal state: nothing blocked or ignored that the program set
    // up for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char name[] = "quorvane-decoder";
    char* arguments[] = {name, nullptr};
    pid_t child = -1;
    const bool spawned = ends[1] >= 0 && posix_spawn(&child, program.c_str(), &actions, &attributes, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (ends[1] >= 0) close(ends[1]);
    if (!spawned) {
        close(ends[0]);
        return false;
    }
    pid = child;
    socket = ends[0];
    startedAt = clock::now();
    return true;
}

bool ofImageDecoder::decode(const std::string& path, int maxSide, uint64_t maxBytes, ofDecodedPicture& out,
                            const ofWhileDecoding& whileDecoding, const ofRowsDecoded& rowsDecoded) {
    failureReason.clear();
    if (maxSide <= 0 || path.empty()) {
        failureReason = path.empty() ? "no file was named" : "no side is allowed";
        return false;
    }
    outcome result = request(path, maxSide, maxBytes, out, whileDecoding, rowsDecoded);
    if (result == outcome::decoderGone) {
        // Gone before it said a word of this picture: killed, or dead of an
        // earlier one since the last load. The picture gets one fresh
        // decoder; one that dies of the picture's own header dies again.
        stop();
        failureReason.clear();
        if (start()) {
            result = request(path, maxSide, maxBytes, out, whileDecoding, rowsDecoded);
        } else {
            failureReason = unavailableReason();
            result = outcome::refused;
        }
    }
    if (result == outcome::decoderBroke || result == outcome::decoderGone) {
        if (failureReason.empty())
            failureReason = result == outcome::decoderGone
                                ? crashedReason
                                : ofDamagedReason("the decoder hung or answered wrongly reading it");
        // A decoder that crashed, hung or broke the protocol serves no
        // second load: the next one starts now, while the program goes on.
        stop();
        start();
    }
    if (result == outcome::decoded) failureReason.clear();
    return result == outcome::decoded;
}

ofImageDecoder::outcome ofImageDecoder::request(const std::string& path, int maxSide, uint64_t maxBytes,
                                                ofDecodedPicture& out, const ofWhileDecoding& whileDecoding,
                                                const ofRowsDecoded& rowsDecoded) {
    // The file is opened here, where the user's rights and the program's
    // rules apply; the decoder only reads the descriptor it is handed.
    const int file = ofOpenPictureFile(path);
    if (file < 0) {
        struct stat named;
        failureReason = stat(path.c_str(), &named) != 0 ? std::string("cannot be read: ") + std::strerror(errno)
                        : S_ISDIR(named.st_mode)        ? "a folder, not a picture"
                        : !S_ISREG(named.st_mode)       ? "not a regular file"
                                                        : std::string("cannot be read: ") + std::strerror(errno);
        return outcome::refused;
    }
    struct stat info;
    const uint64_t fileBytes = fstat(file, &info) == 0 ? uint64_t(info.st_size) : 0;
    if (!running() && !start()) {
        close(file);
        failureReason = unavailableReason();
        return outcome::refused;
    }
    bool gone = false;
    if (!greeted(gone)) {
        close(file);
        // Ended, or silent, before its word that it runs: it cannot start.
        failureReason = unavailableReason();
        return gone ? outcome::decoderGone : outcome::decoderBroke;
    }

    protocol::request ask = requestOf(protocol::askHeader);
    ask.maxSide = maxSide;
    ask.maxBytes = maxBytes;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::memcpy(ask.name, name.data(), std::min(name.size(), sizeof ask.name - 1));
    const bool sent = protocol::sendMessage(socket, &ask, sizeof ask, file);
    close(file);
    protocol::reply header;
    int unexpected = -1;
    const auto headerDeadline = clock::now() + std::chrono::milliseconds(ofDecodeDeadlineMs(fileBytes));
    const received answer = sent ? receiveReply(socket, headerDeadline, header, unexpected) : received::end;
    if (answer == received::end) return outcome::decoderGone;
    if (answer == received::broken) return outcome::decoderBroke;
    if (unexpected >= 0) {
        close(unexpected);
        return outcome::decoderBroke;
    }
    if (header.kind == protocol::refused) return refusedFor(header);
    // It was told the limits: a promise past them is no honest answer.
    if (!promiseAcceptable(header, maxSide, maxBytes)) return outcome::decoderBroke;

    const protocol::request askPixels = requestOf(protocol::askPixels);
    if (!protocol::sendMessage(socket, &askPixels, sizeof askPixels)) return outcome::decoderBroke;
    const auto deadline = clock::now() + std::chrono::milliseconds(ofDecodeDeadlineMs(header.loadBytes));
    if (whileDecoding) whileDecoding(header.width, header.height, header.channels);
    protocol::reply pixels;
    int shared = -1;
    const received reply = receiveReply(socket, deadline, pixels, shared);
    if (reply == received::end) failureReason = crashedReason;
    if (reply != received::reply) return outcome::decoderBroke;
    if (pixels.kind == protocol::refused && shared < 0) return refusedFor(pixels);
    // Rows decoded one by one come as they are done: never turned, and laid
    // out as the header promised.
    const bool streamed = pixels.kind == protocol::rowsStarted;
    if (shared < 0 || !pixelsAcceptable(pixels, header, maxBytes) || !sealedOfSize(shared, pixels.byteCount) ||
        (streamed && (pixels.width != header.width || pixels.height != header.height ||
                      pixels.channels != header.channels))) {
        if (shared >= 0) close(shared);
        return outcome::decoderBroke;
    }
    // Streamed rows are mapped before the decoder has written them: their
    // pages come as they are read, not all at once now.
    void* mapping =
        mmap(nullptr, size_t(pixels.byteCount), PROT_READ, MAP_SHARED | (streamed ? 0 : MAP_POPULATE), shared, 0);
    close(shared);
    if (mapping == MAP_FAILED) {
        failureReason = "there is not enough memory to map its pixels";
        return outcome::refused;
    }

    ofDecodedPicture picture;
    picture.mapping = mapping;
    picture.mappedBytes = size_t(pixels.byteCount);
    ofPixelRows& rows = picture.pixelRows;
    rows.width = pixels.width;
    rows.height = pixels.height;
    rows.channels = pixels.channels;
    rows.blueFirst = pixels.blueFirst != 0;
    rows.stride = long(pixels.rowStride);
    rows.top = static_cast<const unsigned char*>(mapping) + pixels.topRowOffset;
    if (streamed) {
        const outcome result = receiveRows(pixels, deadline, picture, rowsDecoded);
        if (result != outcome::decoded) return result;
    }
    out = std::move(picture);
    return outcome::decoded;
}

ofImageDecoder::outcome ofImageDecoder::receiveRows(const protocol::reply& layout, clock::time_point deadline,
                                                    const ofDecodedPicture& picture,
                                                    const ofRowsDecoded& rowsDecoded) {
    // The rows the decoder says are done only ever grow, up to the picture's
    // height: within the sealed memory mapped here, so that no word of the
    // decoder's can make this side read outside it. Rows it did not write
    // read as zeros, never as anything of this process.
    int done = 0, handedOn = 0;
    for (;;) {
        protocol::reply word;
        int unexpected = -1;
        if (receiveReply(socket, deadline, word, unexpected) != received::reply) return outcome::decoderBroke;
        if (unexpected >= 0) {
            close(unexpected);
            return outcome::decoderBroke;
        }
        if (word.kind == protocol::refused) return refusedFor(word);  // damage found on the way
        if (word.kind == protocol::pixelsReady) {
            if (done != layout.height || !sameLayout(word, layout)) return outcome::decoderBroke;
            break;
        }
        if (word.kind != protocol::rowsDone || word.rows <= done || word.rows > layout.height)
            return outcome::decoderBroke;
        done = word.rows;
        // Words that came meanwhile are taken first, so that the rows go on
        // in as few strips as the wait allows.
        if (replyWaiting(socket)) continue;
        if (rowsDecoded) rowsDecoded(picture.rows(), handedOn, done);
        handedOn = done;
    }
    if (rowsDecoded && handedOn < done) rowsDecoded(picture.rows(), handedOn, done);
    return outcome::decoded;
}

ofImageDecoder& ofSharedImageDecoder() {
    static ofImageDecoder decoder;
    return decoder;
}
