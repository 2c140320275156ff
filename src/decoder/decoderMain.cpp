// quorvane-decoder: decodes pictures for the viewer and the renderer, in a
// process of its own that may crash, hang or run out of memory without
// taking them along. Started by them (never by hand) with its end of a
// socket pair as descriptor 3; it opens nothing, and every file it reads is
// a descriptor they hand over, as is the memory it writes the pixels into.
// Its limits and system-call filter are in place before the first request
// is read. It ends when the socket closes, when no request has come for a
// few seconds, and with the program that started it.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ofAnimationDecode.h"
#include "ofDecoderProtocol.h"
#include "ofDecoderSandbox.h"
#include "ofImageFormats.h"
#include "ofReport.h"

namespace {

namespace protocol = ofDecoderProtocol;
constexpr int channel = protocol::socketDescriptor;
constexpr int idleMs = 4000;  // without a request, it ends
const ofPictureResult outOfMemory(ofRefusalKind::outOfMemory, "the decoder ran out of memory for its pixels");

bool isSeqpacketSocket(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

// One request and the descriptor it carries (-1 when none); false when the
// program has gone, or sent what this protocol does not know.
bool receiveRequest(protocol::request& message, int& fd) {
    if (protocol::receiveMessage(channel, &message, sizeof message, fd) != protocol::receipt::message) return false;
    if (message.magic == protocol::magic && message.version == protocol::version) return true;
    if (fd >= 0) close(fd);
    fd = -1;
    return false;
}

bool sendReply(const protocol::reply& message, int fd = -1) {
    return protocol::sendMessage(channel, &message, sizeof message, fd);
}

// A refusal, its kind and why in words the program shows (cut to the room
// it has).
bool refuse(const ofPictureResult& why) { return sendReply(protocol::refusalOf(why)); }

// The program's shared memory, `byteCount` bytes of it mapped for this
// process to write the picture into; MAP_FAILED when it is not there (or
// smaller than the picture needs, and the rows would not fit).
void* mapPictureMemory(int fd, uint64_t memoryBytes, size_t byteCount, bool populate) {
    if (fd < 0 || byteCount == 0 || byteCount > memoryBytes) return MAP_FAILED;
    return mmap(nullptr, byteCount, PROT_READ | PROT_WRITE, MAP_SHARED | (populate ? MAP_POPULATE : 0), fd, 0);
}

// Rows [from, to) of a picture's memory at `top` made ready to be written:
// their pages had and mapped in one call. Asked for as if to be read: the
// shared memory needs no word of its first write, so its pages come mapped
// writable all the same, at less than half the cost of asking for them to
// be written (memory kept from an earlier picture: 10 ms for 96 MB against
// 25). Where the system has no such call the pages come, as ever, at the
// first write into each.
void readyRows(unsigned char* top, size_t rowBytes, int from, int to) {
    if (to <= from) return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (uintptr_t(top) + size_t(from) * rowBytes) & ~(page - 1);
    const uintptr_t end = uintptr_t(top) + size_t(to) * rowBytes;
    (void)madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_POPULATE_READ);
}

protocol::reply layoutOf(uint32_t kind, int width, int height, int channels) {
    protocol::reply message;
    message.kind = kind;
    message.width = width;
    message.height = height;
    message.channels = channels;
    message.blueFirst = ofDecodedBitmap::blueFirst() ? 1 : 0;
    message.rowStride = int64_t(width) * channels;
    message.topRowOffset = 0;
    message.byteCount = uint64_t(message.rowStride) * uint64_t(height);
    return message;
}

// An animation asked for frame by frame, between its two steps: the file
// it reads (this process's to close) and what its header said.
struct animationDecode {
    int fd;
    ofDescriptorInput file;
    ofReaderInput input;
    ofAnimationHeader header;
    animationDecode(int fd, uint64_t size) : fd(fd), file(fd, size), input(file.source()) {}
    ~animationDecode() { close(fd); }
};

// When the program asked for frames and the file is an animation: its
// header is answered (or it is refused) and true is returned, the file kept
// in `animation` for the pixels; else false, the file untouched.
bool answerAnimationHeader(std::unique_ptr<animationDecode>& animation, const protocol::request& ask, int fd,
                           bool& answered) {
    struct stat info;
    if (!ask.wantFrames || fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    ofAnimationHeader header;
    {
        ofDescriptorInput file(fd, uint64_t(info.st_size));
        if (!ofReadAnimationHeader(file.source(), header)) return false;
    }
    std::unique_ptr<animationDecode> next(new animationDecode(fd, uint64_t(info.st_size)));
    next->header = header;
    const ofPictureResult fits =
        ofAnimationFits(next->header, std::min(ask.maxSide, protocol::maxSide), ask.maxBytes);
    if (!fits) {
        answered = refuse(fits);
        return true;
    }
    protocol::reply message;
    message.kind = protocol::headerRead;
    message.width = next->header.width;
    message.height = next->header.height;
    message.channels = 4;
    message.loadBytes = next->header.loadBytes;
    message.frameCount = uint32_t(next->header.frameCount);
    message.loopCount = uint32_t(next->header.loopCount);
    animation = std::move(next);
    answered = sendReply(message);
    return true;
}

// Every frame of the animation, composed into the program's memory, and
// their delays after them.
bool answerFrames(std::unique_ptr<animationDecode>& animation, int memory, uint64_t memoryBytes) {
    const ofAnimationHeader header = animation->header;
    const uint64_t frameBytes = uint64_t(header.width) * uint64_t(header.height) * 4;
    const uint64_t byteCount = ofFramesBytes(uint64_t(header.width), uint64_t(header.height), uint64_t(header.frameCount));
    void* mapping = mapPictureMemory(memory, memoryBytes, size_t(byteCount), false);
    if (mapping == MAP_FAILED) {
        animation.reset();
        return refuse(outOfMemory);
    }
    unsigned char* frames = static_cast<unsigned char*>(mapping);
    uint32_t* delays = reinterpret_cast<uint32_t*>(frames + frameBytes * uint64_t(header.frameCount));
    const ofPictureResult decoded = ofDecodeAnimation(animation->input, header, frames, delays);
    animation.reset();
    bool sent = false;
    if (decoded) {
        protocol::reply message = layoutOf(protocol::framesReady, header.width, header.height, 4);
        message.blueFirst = 0;
        message.byteCount = byteCount;
        message.frameCount = uint32_t(header.frameCount);
        message.loopCount = uint32_t(header.loopCount);
        sent = sendReply(message);
    } else {
        sent = refuse(decoded);
    }
    munmap(mapping, size_t(byteCount));
    return sent;
}

bool answerHeader(std::unique_ptr<ofPictureDecode>& decode, const protocol::request& ask, int fd) {
    decode.reset(new ofPictureDecode);
    char name[protocol::nameBytes];
    std::memcpy(name, ask.name, sizeof name);
    name[sizeof name - 1] = '\0';
    // readHeader takes the descriptor over, whatever it answers.
    if (fd < 0) {
        decode.reset();
        return refuse({ofRefusalKind::cannotBeRead, "no file was handed over"});
    }
    const int maxSide = std::min(ask.maxSide, protocol::maxSide);
    const ofPictureResult header = decode->readHeader(fd, name, maxSide, ask.maxBytes);
    if (!header) {
        decode.reset();
        return refuse(header);
    }
    const ofPicturePromise& promise = decode->promise();
    protocol::reply message;
    message.kind = protocol::headerRead;
    message.width = promise.width;
    message.height = promise.height;
    message.channels = promise.channels;
    message.loadBytes = promise.loadBytes;
    return sendReply(message);
}

// A picture that decodes row by row: the layout is told first, then the
// rows are written top down into the program's memory, with a word after
// each band of rows (about a megabyte, so that the program's uploads between
// its waits are few), and a last one when every row came from the file.
bool streamRows(std::unique_ptr<ofPictureDecode>& decode, int memory, uint64_t memoryBytes, bool acceptPartial,
                const ofRowOptions& options) {
    const ofRowLayout rows = decode->rowLayout(options);
    protocol::reply layout = layoutOf(protocol::rowsStarted, rows.width, rows.height, rows.channels);
    layout.blueFirst = rows.blueFirst ? 1 : 0;
    const size_t rowBytes = size_t(layout.rowStride);
    void* mapping = mapPictureMemory(memory, memoryBytes, size_t(layout.byteCount), false);
    if (mapping == MAP_FAILED) {
        decode.reset();
        return refuse(outOfMemory);
    }
    bool sent = sendReply(layout);
    const int band = int(std::max<size_t>(16, (size_t(1) << 20) / rowBytes));
    // The pages of each band are had a band ahead of the rows, in one call
    // (memory kept from an earlier picture is there already and only
    // mapped; fresh memory is made then): fewer than a fault a page, and
    // the first rows do not wait for the whole picture's pages.
    auto* top = static_cast<unsigned char*>(mapping);
    readyRows(top, rowBytes, 0, std::min(layout.height, 2 * band));
    int told = 0;
    auto tell = [&](int rows) {
        if (rows < layout.height && rows - told < band) return true;
        readyRows(top, rowBytes, std::min(layout.height, rows + band), std::min(layout.height, rows + 2 * band));
        protocol::reply done;
        done.kind = protocol::rowsDone;
        done.rows = rows;
        told = rows;
        return sent = sendReply(done);
    };
    int rowsFromFile = layout.height;
    const ofPictureResult decoded =
        sent ? decode->decodeRows(static_cast<unsigned char*>(mapping), rowBytes, tell,
                                  acceptPartial ? &rowsFromFile : nullptr, options)
             : ofPictureResult();
    decode.reset();
    bool answered = false;
    if (sent && decoded) {
        // The rows of a picture that ended early: all of them told done.
        if (told < rowsFromFile) {
            protocol::reply done;
            done.kind = protocol::rowsDone;
            done.rows = rowsFromFile;
            sent = sendReply(done);
        }
        layout.kind = protocol::pixelsReady;
        layout.rowsFromFile = rowsFromFile;
        answered = sent && sendReply(layout);
    } else if (sent) {
        answered = refuse(decoded);
    }
    munmap(mapping, size_t(layout.byteCount));  // once the answer is out, off the program's wait
    return answered;
}

// The decoded picture, its rows copied top down, tightly packed, into the
// program's memory.
bool answerPixels(std::unique_ptr<ofPictureDecode>& decode, int memory, const protocol::request& ask) {
    const uint64_t memoryBytes = ask.memoryBytes;
    ofRowOptions options;
    options.filler = ask.withFiller != 0;
    options.scaleDenominator = int(ask.scaleDenominator);
    // A fraction of the picture is asked for a first look at it: where its
    // rows do not come at one, none (the program decodes it whole anyway).
    if (options.scaleDenominator > 1) {
        const bool scaled = decode && decode->decodesRowByRow() &&
                            (decode->rowLayout(options).width != decode->promise().width ||
                             decode->rowLayout(options).height != decode->promise().height);
        if (!scaled) {
            decode.reset();
            return refuse({ofRefusalKind::notSupported, "it does not decode at a fraction of its size"});
        }
    }
    if (decode && decode->decodesRowByRow())
        return streamRows(decode, memory, memoryBytes, ask.acceptPartial != 0, options);
    ofDecodedBitmap bitmap;
    const int promised = decode ? decode->promise().channels : 0;
    const ofPictureResult decoded = decode ? decode->decodePixels(bitmap) : ofHeaderNotReadFirst();
    decode.reset();
    if (!decoded) return refuse(decoded);
    // The program's memory holds the channels the header promised, no more.
    if (bitmap.channels() > promised)
        return refuse(ofPictureResult::damaged("its pixels are of another kind than its header gives"));
    protocol::reply message = layoutOf(protocol::pixelsReady, bitmap.width(), bitmap.height(), bitmap.channels());
    message.rowsFromFile = bitmap.height();
    void* mapping = mapPictureMemory(memory, memoryBytes, size_t(message.byteCount), true);
    if (mapping == MAP_FAILED) return refuse(outOfMemory);
    const size_t rowBytes = size_t(message.rowStride);
    unsigned char* to = static_cast<unsigned char*>(mapping);
    for (int y = 0; y < bitmap.height(); ++y, to += rowBytes)
        std::memcpy(to, bitmap.topRow() + bitmap.rowStride() * y, rowBytes);
    const bool sent = sendReply(message);
    munmap(mapping, size_t(message.byteCount));  // off the program's wait
    return sent;
}

// Dies with the program that started it: the process at the socket's other
// end. A program that died before the signal was asked for has left it
// another parent already.
bool diesWithItsProgram() {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    struct ucred peer = {};
    socklen_t length = sizeof peer;
    return getsockopt(channel, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid == getppid();
}

// Whether a request comes within the idle time; false when none does, or
// the program has gone.
bool requestComes() {
    for (;;) {
        struct pollfd waiting = {channel, POLLIN, 0};
        const int polled = poll(&waiting, 1, idleMs);
        if (polled > 0) return true;
        if (polled == 0 || errno != EINTR) return false;
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// A picture that crashes FreeImage is what this process is for: its death is
// the answer the program expects, not a report (the sanitizer still reports
// every bad access it catches in our own code).
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"; }
#endif

int main(int argc, char**) {
    if (argc != 1 || !isSeqpacketSocket(channel)) {
        ofReport(ofReportKind::problem, OF_LOG_ERROR,
                 "quorvane-decoder decodes pictures for quorvane and quorvane-render, which start it.");
        return 2;
    }
    // Nothing but the socket and the standard streams: a descriptor the
    // program forgot to close would otherwise be open to a picture's exploit.
    close_range(channel + 1, ~0U, 0);
    if (!diesWithItsProgram()) _exit(0);
    ofPrepareDecoding();
    if (!ofEnterDecoderSandbox()) {
        ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane-decoder: cannot confine itself");
        return 3;
    }
    protocol::reply ready;
    ready.kind = protocol::ready;
    if (!sendReply(ready)) _exit(0);
    std::unique_ptr<ofPictureDecode> decode;
    std::unique_ptr<animationDecode> animation;
    // An idle decoder ends: the program starts another for its next picture.
    while (requestComes()) {
        protocol::request ask;
        int fd = -1;
        if (!receiveRequest(ask, fd)) break;
        bool answered = false;
        if (ask.kind == protocol::askHeader) {
            decode.reset();
            animation.reset();
            if (!answerAnimationHeader(animation, ask, fd, answered)) answered = answerHeader(decode, ask, fd);
        } else if (ask.kind == protocol::askPixels && animation) {
            answered = answerFrames(animation, fd, ask.memoryBytes);
            if (fd >= 0) close(fd);
        } else {
            answered =
                ask.kind == protocol::askPixels && answerPixels(decode, fd, ask);
            if (fd >= 0) close(fd);
        }
        // What a picture took is given back before the next, so that an
        // idle decoder holds little.
        malloc_trim(0);
        if (!answered) break;
    }
    // No exit handlers: they would run with the filter on, and there is
    // nothing to flush.
    _exit(0);
}
