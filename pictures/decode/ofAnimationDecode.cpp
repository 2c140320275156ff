// Which reader plays an animation, and whether it fits.
#include "ofAnimationDecode.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <string>

#include "ofDecoderProtocol.h"
#include "ofPictureBudget.h"

ofDescriptorInput::ofDescriptorInput(int fd, uint64_t size) : fd(fd), size(size) {}

unsigned ofDescriptorInput::read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    ofDescriptorInput& in = *static_cast<ofDescriptorInput*>(handle);
    const uint64_t wanted = uint64_t(size) * count;
    uint64_t got = 0;
    unsigned char* to = static_cast<unsigned char*>(buffer);
    while (got < wanted && in.position + got < in.size) {
        const ssize_t n = pread(in.fd, to + got, size_t(std::min(wanted - got, in.size - in.position - got)),
                                off_t(in.position + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += uint64_t(n);
    }
    in.position += got;
    return size == 0 ? 0 : unsigned(got / size);
}

int ofDescriptorInput::seek(fi_handle handle, long offset, int origin) {
    ofDescriptorInput& in = *static_cast<ofDescriptorInput*>(handle);
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(in.position) : int64_t(in.size);
    if (base + offset < 0) return -1;
    in.position = uint64_t(base + offset);
    return 0;
}

long ofDescriptorInput::tell(fi_handle handle) { return long(static_cast<ofDescriptorInput*>(handle)->position); }

bool ofReadAnimationHeader(const ofReaderInput& in, ofAnimationHeader& out) {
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
        return ofPictureResult::tooLargeASide(w, h, uint64_t(maxSide));
    if (header.frameCount > ofDecoderProtocol::maxFrames)
        return {ofRefusalKind::tooLargeForMemory,
                "too many frames: more than " + std::to_string(ofDecoderProtocol::maxFrames)};
    if (header.loadBytes > maxBytes) {
        constexpr uint64_t mb = uint64_t(1) << 20;
        return {ofRefusalKind::tooLargeForMemory,
                "too large for memory: " + std::to_string(header.frameCount) + " frames of " + std::to_string(w) +
                    " x " + std::to_string(h) + " pixels need " + std::to_string((header.loadBytes + mb - 1) / mb) +
                    " MB at once, the limit is " + std::to_string(maxBytes / mb) + " MB"};
    }
    return {};
}

ofPictureResult ofDecodeAnimation(const ofReaderInput& in, const ofAnimationHeader& header, unsigned char* frames,
                                  uint32_t* delaysMs) {
    return header.kind == ofAnimationKind::gif ? ofDecodeGifFrames(in, header, frames, delaysMs)
                                               : ofDecodeWebpFrames(in, header, frames, delaysMs);
}
