// quorvane-decoder: decodes pictures for the viewer and the renderer, in a
// process of its own that may crash, hang or run out of memory without
// taking them along. Started by them (never by hand) with its end of a
// socket pair as descriptor 3; it opens nothing, and every file it reads is
// a descriptor they hand over. Its limits and system-call filter are in
// place before the first request is read. It ends when the socket closes.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "decoderAllocations.h"
#include "ofDecoderProtocol.h"
#include "ofDecoderSandbox.h"
#include "ofImageFormats.h"

namespace {

namespace protocol = ofDecoderProtocol;
constexpr int channel = protocol::socketDescriptor;
const char* const outOfMemory = "the decoder ran out of memory for its pixels";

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

// A refusal, with why in words the program shows (cut to the room it has).
bool refuse(const std::string& why) {
    protocol::reply message;
    message.kind = protocol::refused;
    std::memcpy(message.reason, why.data(), std::min(why.size(), sizeof message.reason - 1));
    return sendReply(message);
}

// The seals that let the program map the memory: it can no longer change.
bool seal(int fd) { return fcntl(fd, F_ADD_SEALS, protocol::requiredSeals) == 0; }

// A new memfd of `byteCount` bytes, sealed against shrinking and growing,
// mapped for this process to write the picture into; -1 (nothing left
// behind) when any step fails.
int newPictureMemory(size_t byteCount, void*& mapping) {
    mapping = MAP_FAILED;
    const int fd = memfd_create("quorvane-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (ftruncate(fd, off_t(byteCount)) == 0 && seal(fd))
        mapping = mmap(nullptr, byteCount, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        close(fd);
        return -1;
    }
    return fd;
}

// A picture that is not in a shared block of its own (a small one, or a
// build without our allocator): its rows copied top down, tightly packed,
// into a new memfd. -1 when memory runs out.
int sharedCopy(const ofDecodedBitmap& bitmap, size_t rowBytes) {
    const size_t byteCount = rowBytes * size_t(bitmap.height());
    void* mapping = nullptr;
    const int fd = newPictureMemory(byteCount, mapping);
    if (fd < 0) return -1;
    unsigned char* to = static_cast<unsigned char*>(mapping);
    for (int y = 0; y < bitmap.height(); ++y, to += rowBytes)
        std::memcpy(to, bitmap.topRow() + bitmap.rowStride() * y, rowBytes);
    munmap(mapping, byteCount);
    return fd;
}

bool answerHeader(std::unique_ptr<ofPictureDecode>& decode, const protocol::request& ask, int fd) {
    decode.reset(new ofPictureDecode);
    char name[protocol::nameBytes];
    std::memcpy(name, ask.name, sizeof name);
    name[sizeof name - 1] = '\0';
    // readHeader takes the descriptor over, whatever it answers.
    if (fd < 0) {
        decode.reset();
        return refuse("no file was handed over");
    }
    if (!decode->readHeader(fd, name, ask.maxSide, ask.maxBytes)) {
        const std::string why = decode->refusal();
        decode.reset();
        return refuse(why);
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

// A picture that decodes row by row: the shared memory is made, sealed and
// handed over first, then filled top down, with a word after each band of
// rows (about a megabyte, so that the program's uploads between its waits are
// few), and a last one when every row came from the file.
bool streamRows(std::unique_ptr<ofPictureDecode>& decode) {
    const ofPicturePromise promise = decode->promise();
    const size_t rowBytes = size_t(promise.width) * size_t(promise.channels);
    const size_t byteCount = rowBytes * size_t(promise.height);
    void* mapping = nullptr;
    const int shared = newPictureMemory(byteCount, mapping);
    if (shared < 0) {
        decode.reset();
        return refuse(outOfMemory);
    }
    protocol::reply layout;
    layout.kind = protocol::rowsStarted;
    layout.width = promise.width;
    layout.height = promise.height;
    layout.channels = promise.channels;
    layout.blueFirst = ofDecodedBitmap::blueFirst() ? 1 : 0;
    layout.rowStride = int64_t(rowBytes);
    layout.topRowOffset = 0;
    layout.byteCount = byteCount;
    bool sent = sendReply(layout, shared);
    close(shared);

    const int band = int(std::max<size_t>(16, (size_t(1) << 20) / rowBytes));
    int told = 0;
    auto tell = [&](int rows) {
        if (rows < promise.height && rows - told < band) return true;
        protocol::reply done;
        done.kind = protocol::rowsDone;
        done.rows = rows;
        told = rows;
        return sent = sendReply(done);
    };
    const bool decoded = sent && decode->decodeRows(static_cast<unsigned char*>(mapping), rowBytes, tell);
    const std::string why = decode->refusal();
    decode.reset();
    bool answered = false;
    if (sent && decoded) {
        layout.kind = protocol::pixelsReady;
        answered = sendReply(layout);
    } else if (sent) {
        answered = refuse(why);
    }
    munmap(mapping, byteCount);  // once the answer is out, off the program's wait
    return answered;
}

bool answerPixels(std::unique_ptr<ofPictureDecode>& decode) {
    if (decode && decode->decodesRowByRow()) return streamRows(decode);
    ofDecodedBitmap bitmap;
    const bool decoded = decode && decode->decodePixels(bitmap);
    const std::string why = decode ? decode->refusal() : "its header was not read first";
    decode.reset();
    if (!decoded) return refuse(why);
    protocol::reply message;
    message.kind = protocol::pixelsReady;
    message.width = bitmap.width();
    message.height = bitmap.height();
    message.channels = bitmap.channels();
    message.blueFirst = ofDecodedBitmap::blueFirst() ? 1 : 0;
    const size_t rowBytes = size_t(bitmap.width()) * size_t(bitmap.channels());

    // A big picture lies in a memfd already: handed over as it is, sealed
    // against shrinking; the bitmap is freed once the answer is out, off the
    // program's wait.
    const long stride = bitmap.rowStride();
    const unsigned char* lowest = stride < 0 ? bitmap.topRow() + stride * (bitmap.height() - 1) : bitmap.topRow();
    int shared = -1;
    size_t lowestOffset = 0;
    if (decoderSharedBlock(lowest, shared, lowestOffset)) {
        message.rowStride = stride;
        message.topRowOffset = lowestOffset + size_t(stride < 0 ? -stride * (bitmap.height() - 1) : 0);
        if (!seal(shared)) {
            close(shared);
            shared = -1;
        }
    } else {
        message.rowStride = int64_t(rowBytes);
        message.topRowOffset = 0;
        shared = sharedCopy(bitmap, rowBytes);
        bitmap.reset();
    }
    struct stat info;
    if (shared < 0 || fstat(shared, &info) != 0) {
        if (shared >= 0) close(shared);
        return refuse(outOfMemory);
    }
    message.byteCount = uint64_t(info.st_size);
    const bool sent = sendReply(message, shared);
    close(shared);
    bitmap.reset();
    return sent;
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
        std::fprintf(stderr, "quorvane-decoder decodes pictures for quorvane and quorvane-render, which start it.\n");
        return 2;
    }
    // Nothing but the socket and the standard streams: a descriptor the
    // program forgot to close would otherwise be open to a picture's exploit.
    close_range(channel + 1, ~0U, 0);
    ofPrepareDecoding();
    if (!ofEnterDecoderSandbox()) {
        std::fprintf(stderr, "quorvane-decoder: cannot confine itself\n");
        return 3;
    }
    protocol::reply ready;
    ready.kind = protocol::ready;
    if (!sendReply(ready)) _exit(0);
    std::unique_ptr<ofPictureDecode> decode;
    for (;;) {
        protocol::request ask;
        int fd = -1;
        if (!receiveRequest(ask, fd)) break;
        ofAllowDecoderCpuSeconds();
        bool answered = false;
        if (ask.kind == protocol::askHeader) {
            answered = answerHeader(decode, ask, fd);
        } else {
            if (fd >= 0) close(fd);
            answered = ask.kind == protocol::askPixels && answerPixels(decode);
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
