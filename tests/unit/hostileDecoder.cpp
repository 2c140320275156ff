// A stand-in for quorvane-decoder that speaks the protocol but lies, in the
// way the file's name asks for: what a decoder taken over by a picture could
// send. "honest" answers truthfully (a 4 x 4 RGB picture), so that the
// tests know a refusal comes from the lie alone; names that start with
// "rows" give the same picture row by row (two rows, then two more), and
// "rowsHonest" is its truthful form. The pixels go into the memory the
// program hands over with askPixels, as the real decoder's do; a lie may
// send memory of its own instead.
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ofDecoderProtocol.h"

namespace {

namespace protocol = ofDecoderProtocol;
constexpr int channel = protocol::socketDescriptor;

// The memory handed over with the last request, -1 when none came.
int handed = -1;

bool receive(protocol::request& message) {
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    struct iovec part = {&message, sizeof message};
    struct msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    if (recvmsg(channel, &header, 0) != ssize_t(sizeof message)) return false;
    if (handed >= 0) close(handed);
    handed = -1;
    if (struct cmsghdr* passed = CMSG_FIRSTHDR(&header)) {
        std::memcpy(&handed, CMSG_DATA(passed), sizeof handed);
        if (message.kind != protocol::askPixels) {
            close(handed);
            handed = -1;
        }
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

// `bytes` of a rising ramp written into the memory `fd` of `size` bytes.
void writeRamp(int fd, size_t bytes, size_t size) {
    void* mapping = mmap(nullptr, size, PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) return;
    unsigned char* to = static_cast<unsigned char*>(mapping);
    for (size_t i = 0; i < bytes && i < size; ++i) to[i] = static_cast<unsigned char>(i * 5);
    munmap(mapping, size);
}

// A memfd of its own of `size` bytes, holding the ramp, sealed when asked.
int pixelMemory(size_t bytes, size_t size, bool sealed) {
    const int fd = memfd_create("stand-in", MFD_ALLOW_SEALING);
    if (ftruncate(fd, off_t(size)) != 0) return fd;
    writeRamp(fd, bytes, size);
    if (sealed) fcntl(fd, F_ADD_SEALS, protocol::requiredSeals);
    return fd;
}

// The pixels into the memory handed over, after trying to shrink it under
// the program's mapping, as the lie "shrinks" asks.
void fillHanded(size_t bytes, bool shrinkFirst) {
    if (handed < 0) return;
    if (shrinkFirst && ftruncate(handed, 0) == 0) return;  // it shrank: write nothing, the program reads past the end
    writeRamp(handed, bytes, bytes);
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
    fillHanded(48, is("rowsShrinks"));
    if (is("rowsUnsealed")) {  // memory of its own, sealed once the program has looked
        const int own = pixelMemory(48, 48, false);
        send(layout, own);
        close(own);
    } else {
        send(layout);
    }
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
    // A file that ended early: the end after the two rows done says so
    // (or says three).
    const bool partial = is("rowsPartial");
    if (!is("rowsEndEarly") && !partial) send(rowsDone(4));
    layout.kind = protocol::pixelsReady;
    layout.rowsFromFile = partial ? (is("rowsPartialLies") ? 3 : 2) : 4;
    if (is("rowsOtherEnd")) layout.byteCount = 24;  // the end does not repeat the start
    send(layout);
}

}  // namespace

int main() {
#if !defined(QUORVANE_UNCONFINED)
    // A filter that refuses nothing it needs: the program takes no decoder
    // whose status shows none. The unconfined build of this file skips it.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter || seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ptrace), 0) != 0 || seccomp_load(filter) != 0)
        return 3;
    seccomp_release(filter);
#endif
    protocol::reply ready;
    ready.kind = protocol::ready;
    send(ready);
    protocol::request ask;
    while (receive(ask)) {
        if (ask.kind != protocol::askHeader) return 1;
        const std::string lie = ask.name;
        auto has = [&](const char* word) { return saysLie(lie, word); };

        // Never answers the header, or ends just before the program's
        // deadline for it, every time it is asked.
        if (has("silentHeader")) pause();
        if (has("diesLate")) {
            usleep(1900 * 1000);
            return 0;
        }
        protocol::reply header;
        header.kind = protocol::headerRead;
        header.width = header.height = 4;
        header.channels = 3;
        header.loadBytes = 4096;
        if (has("overpromise")) header.width = ask.maxSide + 1;
        if (has("talks")) {
            const char words[] = "a first line\nand a second";
            if (write(2, words, sizeof words - 1) < 0) return 1;
        }
        // What a taken-over decoder would print at the user's terminal: a
        // clipboard write (OSC 52), a carriage return that overwrites the
        // prefix with a line of its own, a C1 control and bytes that are no
        // UTF-8.
        if (has("escapes")) {
            const char words[] = "\x1b]52;c;ZWNobyBQV05FRA==\x07\rThe same file from a shell:\n\xff\xc2\x9b" "2J caf\xc3\xa9\n";
            if (write(2, words, sizeof words - 1) < 0) return 1;
        }
        // 100 lines of 1000 bytes for every picture.
        if (has("floods")) {
            const std::string flood(999, 'x');
            for (int i = 0; i < 100; ++i)
                if (write(2, (flood + "\n").data(), flood.size() + 1) < 0) return 1;
        }
        // Claims the whole budget for its 4 x 4 picture, then never answers:
        // the program's deadline follows from the sides, not from the claim.
        if (has("silentClaimingAll")) header.loadBytes = ask.maxBytes;
        if (has("garbage")) header.magic ^= 1;
        // A grey picture as large as the budget lets through, whose memory
        // it measures and tells as its refusal.
        if (has("greyClaim")) {
            header.width = header.height = 16384;
            header.channels = 1;
            header.loadBytes = uint64_t(2) * 16384 * 16384;
        }
        if (has("fdInHeader")) {
            send(header, pixelMemory(0, 16, true));
            continue;
        }
        send(header);
        if (!receive(ask) || ask.kind != protocol::askPixels) return 1;
        if (has("dies")) return 0;
        if (has("greyClaim")) {
            struct stat info = {};
            fstat(handed, &info);
            protocol::reply refusal;
            refusal.kind = protocol::refused;
            refusal.refusalKind = uint32_t(ofRefusalKind::damaged);
            std::snprintf(refusal.reason, sizeof refusal.reason, "handed %lld bytes", (long long)info.st_size);
            send(refusal);
            continue;
        }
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
        fillHanded(size_t(pixels.byteCount), has("shrinks"));
        if (has("short")) pixels.byteCount = ask.memoryBytes + 1;  // more memory than was handed over
        if (has("unsealed") || has("sealsLate")) {
            // Memory of its own: unsealed, or sealed only after a pause in
            // which the program could have looked at it once.
            const int own = pixelMemory(size_t(pixels.byteCount), size_t(pixels.byteCount), false);
            send(pixels, own);
            if (has("sealsLate")) fcntl(own, F_ADD_SEALS, protocol::requiredSeals);
            close(own);
        } else if (has("twoFds")) {
            const int first = pixelMemory(48, 48, true), second = pixelMemory(0, 16, true);
            send(pixels, first, second);
            close(first);
            close(second);
        } else {
            send(pixels);
        }
    }
    return 0;
}
