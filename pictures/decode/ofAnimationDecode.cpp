// Which reader plays an animation, and whether it fits.
#include "ofAnimationDecode.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "ofDecoderProtocol.h"
#include "ofPictureBudget.h"

bool ofFrameInput::readAt(uint64_t offset, void* buffer, size_t count) const {
    if (offset > size || count > size - offset) return false;
    unsigned char* to = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = pread(fd, to, count, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        offset += uint64_t(got);
        count -= size_t(got);
    }
    return true;
}

bool ofReadAnimationHeader(const ofFrameInput& in, ofAnimationHeader& out) {
    unsigned char start[12];
    if (!in.readAt(0, start, sizeof start)) return false;
    if (std::string(reinterpret_cast<char*>(start), 4) == "GIF8") return ofReadGifAnimationHeader(in, out);
    if (std::string(reinterpret_cast<char*>(start), 4) == "RIFF" &&
        std::string(reinterpret_cast<char*>(start) + 8, 4) == "WEBP")
        return ofReadWebpAnimationHeader(in, out);
    return false;
}

ofPictureResult ofAnimationFits(const ofAnimationHeader& header, int maxSide, uint64_t maxBytes) {
    const uint64_t w = uint64_t(header.width), h = uint64_t(header.height);
    if (header.width > maxSide || header.height > maxSide)
        return ofPictureResult::tooLargeForCard(w, h, uint64_t(maxSide));
    if (header.frameCount > ofDecoderProtocol::maxFrames)
        return {ofRefusalKind::tooLargeForMemory, "too many frames: " + std::to_string(header.frameCount) +
                                                      ", the limit is " + std::to_string(ofDecoderProtocol::maxFrames)};
    if (header.loadBytes > maxBytes) {
        constexpr uint64_t mb = uint64_t(1) << 20;
        return {ofRefusalKind::tooLargeForMemory,
                "too large for memory: " + std::to_string(header.frameCount) + " frames of " + std::to_string(w) +
                    " x " + std::to_string(h) + " pixels need " + std::to_string((header.loadBytes + mb - 1) / mb) +
                    " MB at once, the limit is " + std::to_string(maxBytes / mb) + " MB"};
    }
    return {};
}

ofPictureResult ofDecodeAnimation(const ofFrameInput& in, const ofAnimationHeader& header, unsigned char* frames,
                                  uint32_t* delaysMs) {
    return header.kind == ofAnimationKind::gif ? ofDecodeGifFrames(in, header, frames, delaysMs)
                                               : ofDecodeWebpFrames(in, header, frames, delaysMs);
}
