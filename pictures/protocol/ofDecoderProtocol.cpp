// One message over the decoder's socket pair, with a descriptor passed
// along as SCM_RIGHTS: the same on both sides.
#include "ofDecoderProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::string ofPrintableReason(const char* text, size_t count) {
    constexpr size_t most = 200;
    std::string out;
    for (size_t i = 0; i < count && text[i] != '\0' && out.size() < most; ++i)
        out += text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?';
    return out;
}

namespace ofDecoderProtocol {

// Carries fixed-size messages over a socket, each with an optional descriptor in the control data.
// Sending and receiving both retry when a signal interrupts them. The receiver gathers the
// descriptors that arrived before judging the message, so that a rejected one leaves none open; on
// success the caller owns the one handed out.
bool sendMessage(int socket, const void* message, size_t size, int fd) {
    struct iovec part = {const_cast<void*>(message), size};
    struct msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        struct cmsghdr* passed = CMSG_FIRSTHDR(&header);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &fd, sizeof fd);
    }
    ssize_t sent;
    do {
        sent = sendmsg(socket, &header, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(size);
}

receipt receiveMessage(int socket, void* message, size_t size, int& fd, bool dontWait) {
    fd = -1;
    // Room for more descriptors than allowed, so that extra ones are seen
    // (and closed) rather than silently cut.
    constexpr int room = 8;
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int) * room)] = {};
    struct iovec part = {message, size};
    struct msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC | (dontWait ? MSG_DONTWAIT : 0));
    } while (got < 0 && errno == EINTR);
    // Saved now because the close calls below may overwrite errno before it is examined.
    const int error = errno;

    int descriptors[room];
    int count = 0;
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&header); got >= 0 && c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // The length includes the control header, so that is taken off first: 8 bytes of payload
        // are two 4-byte descriptors.
        const size_t fds = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < fds && count < room; ++i)
            std::memcpy(&descriptors[count++], CMSG_DATA(c) + i * sizeof(int), sizeof(int));
    }
    // The size alone is not enough: a longer message cut to fit also returns `size` bytes, and
    // only MSG_TRUNC tells.
    const bool whole = got == ssize_t(size) && !(header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && count <= 1;
    if (!whole) {
        for (int i = 0; i < count; ++i) close(descriptors[i]);
        // A reset connection counts as the peer's end, like an orderly close.
        return got == 0 || (got < 0 && error == ECONNRESET) ? receipt::end : receipt::broken;
    }
    if (count == 1) fd = descriptors[0];
    return receipt::message;
}

reply refusalOf(const ofPictureResult& refusal) {
    reply message;
    message.kind = refused;
    message.refusalKind = uint32_t(refusal.kind());
    const std::string& why = refusal.text();
    std::memcpy(message.reason, why.data(), std::min(why.size(), sizeof message.reason - 1));
    return message;
}

ofPictureResult refusalIn(const reply& message) {
    if (message.refusalKind == uint32_t(ofRefusalKind::none) || message.refusalKind > uint32_t(ofLastRefusalKind))
        return {};
    std::string words = ofPrintableReason(message.reason, sizeof message.reason);
    if (words.empty()) words = "refused by the decoder";
    return {ofRefusalKind(message.refusalKind), words};
}

}  // namespace ofDecoderProtocol
