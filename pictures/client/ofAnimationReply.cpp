// An animation's replies checked, and its frames mapped.
#include "ofAnimationReply.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ofPictureBudget.h"

namespace protocol = ofDecoderProtocol;

bool ofAnimationPromiseAcceptable(const protocol::reply& header, int maxSide, uint64_t maxBytes) {
    if (header.kind != protocol::headerRead || header.channels != 4) return false;
    if (header.frameCount < 2 || header.frameCount > uint32_t(protocol::maxFrames)) return false;
    if (header.width < 1 || header.height < 1 || header.width > maxSide || header.height > maxSide) return false;
    // Sides up to 65535 and frames up to 10000: no product overflows.
    const uint64_t w = uint64_t(header.width), h = uint64_t(header.height);
    const uint64_t least = ofFramesBytes(w, h, header.frameCount) + ofTextureBytes(w, h, 4);
    return least <= maxBytes && header.loadBytes >= least && header.loadBytes <= maxBytes;
}

uint64_t ofAnimationMemoryBytes(const protocol::reply& header) {
    return ofFramesBytes(uint64_t(header.width), uint64_t(header.height), header.frameCount);
}

bool ofFramesAcceptable(const protocol::reply& frames, const protocol::reply& header) {
    return frames.kind == protocol::framesReady && frames.width == header.width && frames.height == header.height &&
           frames.channels == 4 && frames.blueFirst == 0 && frames.frameCount == header.frameCount &&
           frames.loopCount == header.loopCount && frames.byteCount == ofAnimationMemoryBytes(header);
}

ofAnimationPtr ofMapAnimation(int shared, const protocol::reply& frames) {
    const size_t bytes = size_t(frames.byteCount);
    void* mapping = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, shared, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const unsigned char* pixels = static_cast<const unsigned char*>(mapping);
    const size_t frameBytes = size_t(frames.width) * size_t(frames.height) * 4;
    const unsigned char* table = pixels + frameBytes * frames.frameCount;
    std::vector<int> delays(frames.frameCount);
    for (size_t i = 0; i < delays.size(); ++i) {
        uint32_t delay = 0;
        std::memcpy(&delay, table + i * 4, 4);
        delays[i] = int(std::min<uint32_t>(std::max<uint32_t>(delay, 1), protocol::maxDelayMs));
    }
    try {
        return std::make_shared<const ofAnimation>(frames.width, frames.height, false, int(frames.loopCount),
                                                   std::move(delays), pixels, [mapping, bytes] { munmap(mapping, bytes); });
    } catch (...) {
        munmap(mapping, bytes);
        return nullptr;
    }
}
