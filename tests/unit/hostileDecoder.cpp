// A stand-in for quorvane-decoder that speaks the protocol but lies, in the
// way the file's name asks for: what a decoder taken over by a picture could
// send. "honest" answers truthfully (a 4 x 4 RGB picture), so that the
// tests know a refusal comes from the lie alone; names that start with
// "rows" give the same picture row by row (two rows, then two more), and
// "rowsHonest" is its truthful form.
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ofDecoderProtocol.h"

namespace {

namespace protocol = ofDecoderProtocol;
constexpr int channel = protocol::socketDescriptor;

bool receive(protocol::request& message) {
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    struct iovec part = {&message, sizeof message};
    struct msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    if (recvmsg(channel, &header, 0) != ssize_t(sizeof message)) return false;
    if (struct cmsghdr* passed = CMSG_FIRSTHDR(&header)) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(passed), sizeof fd);
        close(fd);
    }
    return true;
}

void send(const protocol::reply& message, int fd = -1, int second = -1) {
    struct iovec part = {const_cast<protocol::reply*>(&message), sizeof message};
    struct msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(struct cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    if (fd >= 0) {
        const int fds[2] = {fd, second};
        const size_t count = second >= 0 ? 2 : 1;
        header.msg_control = control;
        header.msg_controllen = CMSG_SPACE(count * sizeof(int));
        struct cmsghdr* passed = CMSG_FIRSTHDR(&header);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(count * sizeof(int));
        std::memcpy(CMSG_DATA(passed), fds, count * sizeof(int));
    }
    sendmsg(channel, &header, MSG_NOSIGNAL);
}

// `bytes` of a rising ramp in a memfd of `size` bytes, sealed when asked.
int pixelMemory(size_t bytes, size_t size, bool sealed) {
    const int fd = memfd_create("stand-in", MFD_ALLOW_SEALING);
    if (ftruncate(fd, off_t(size)) != 0) return fd;
    unsigned char* to = static_cast<unsigned char*>(mmap(nullptr, size, PROT_WRITE, MAP_SHARED, fd, 0));
    for (size_t i = 0; i < bytes && i < size; ++i) to[i] = static_cast<unsigned char>(i * 5);
    munmap(to, size);
    if (sealed) fcntl(fd, F_ADD_SEALS, protocol::requiredSeals);
    return fd;
}

protocol::reply rowsDone(int rows) {
    protocol::reply word;
    word.kind = protocol::rowsDone;
    word.rows = rows;
    return word;
}

// Whether the file's name (the lie to tell) begins with `word`.
bool saysLie(const std::string& lie, const char* word) { return lie.compare(0, std::strlen(word), word) == 0; }

void streamRows(const std::string& lie) {
    auto is = [&](const char* word) { return saysLie(lie, word); };
    protocol::reply layout;
    layout.kind = protocol::rowsStarted;
    layout.width = layout.height = 4;
    layout.channels = 3;
    layout.rowStride = 12;
    layout.byteCount = 48;
    const int shared = pixelMemory(48, 48, !is("rowsUnsealed"));
    send(layout, shared);
    close(shared);
    if (is("rowsFdInWord")) {
        send(rowsDone(2), pixelMemory(0, 16, true));
    } else {
        send(rowsDone(is("rowsBackwards") ? 3 : 2));
    }
    if (is("rowsDies")) _exit(0);
    if (is("rowsSilent")) {
        pause();
        _exit(0);
    }
    if (is("rowsPastEnd")) send(rowsDone(5));
    if (is("rowsBackwards")) send(rowsDone(2));
    if (!is("rowsEndEarly")) send(rowsDone(4));
    layout.kind = protocol::pixelsReady;
    if (is("rowsOtherEnd")) layout.byteCount = 24;  // the end does not repeat the start
    send(layout);
}

}  // namespace

int main() {
    protocol::reply ready;
    ready.kind = protocol::ready;
    send(ready);
    protocol::request ask;
    while (receive(ask)) {
        if (ask.kind != protocol::askHeader) return 1;
        const std::string lie = ask.name;
        auto has = [&](const char* word) { return saysLie(lie, word); };

        protocol::reply header;
        header.kind = protocol::headerRead;
        header.width = header.height = 4;
        header.channels = 3;
        header.loadBytes = 4096;
        if (has("overpromise")) header.width = ask.maxSide + 1;
        if (has("garbage")) header.magic ^= 1;
        if (has("fdInHeader")) {
            send(header, pixelMemory(0, 16, true));
            continue;
        }
        send(header);
        if (!receive(ask) || ask.kind != protocol::askPixels) return 1;
        if (has("dies")) return 0;
        if (has("silent")) {
            pause();
            return 0;
        }

        if (has("rows")) {
            streamRows(lie);
            continue;
        }
        protocol::reply pixels;
        pixels.kind = protocol::pixelsReady;
        pixels.width = has("wider") ? 8 : 4;
        pixels.height = 4;
        pixels.channels = 3;
        pixels.rowStride = int64_t(pixels.width) * 3;
        pixels.byteCount = uint64_t(pixels.rowStride) * 4;
        if (has("outside")) pixels.topRowOffset = 12;  // the last row would end past the memory
        if (has("upsideDown")) {  // rows bottom up from the first row: the others before the memory
            pixels.rowStride = -pixels.rowStride;
        }
        const size_t size = has("short") ? pixels.byteCount / 2 : pixels.byteCount;
        const int shared = pixelMemory(pixels.byteCount, size, !has("unsealed"));
        if (has("twoFds")) {
            send(pixels, shared, pixelMemory(0, 16, true));
        } else {
            send(pixels, shared);
        }
        close(shared);
    }
    return 0;
}
