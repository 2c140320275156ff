// The checks every reply of a decoder must pass before this side believes a
// size, an offset or a layout: the decoder may have been taken over by the
// picture it reads.
#include "ofReplyChecks.h"

#include <algorithm>

#include "ofPictureBudget.h"

namespace protocol = ofDecoderProtocol;

namespace {

bool isChannelCount(int32_t channels) { return channels == 1 || channels == 3 || channels == 4; }

// a * b, false when it does not fit in 64 bits.
bool product(uint64_t a, uint64_t b, uint64_t& result) { return !__builtin_mul_overflow(a, b, &result); }

}  // namespace

namespace ofReplyChecks {

// A promise within what was asked: the sides, a layout, and at least the
// bytes that the texture and the shared memory alone would take.
bool promiseAcceptable(const protocol::reply& header, int maxSide, uint64_t maxBytes) {
    if (header.kind != protocol::headerRead || !isChannelCount(header.channels)) return false;
    if (header.width < 1 || header.height < 1 || header.width > maxSide || header.height > maxSide) return false;
    uint64_t texels = 0, rows = 0;
    if (!product(uint64_t(header.width), uint64_t(header.height), texels) ||
        !product(texels, uint64_t(header.channels), rows))
        return false;
    const uint64_t texture = ofTextureBytes(uint64_t(header.width), uint64_t(header.height), header.channels);
    if (rows > maxBytes || texture > maxBytes) return false;
    return header.loadBytes >= rows + texture && header.loadBytes <= maxBytes;
}

// The shared memory of a promised picture: room for its rows at the
// channels promised, the most its pixels may need (never more than the
// budget, which promiseAcceptable checked). Sized by the promise alone: a
// decoder taken over could fill every page of more, and the pages stay
// with the picture's mapping here.
uint64_t pictureMemoryBytes(const protocol::reply& header, uint64_t maxBytes) {
    return std::min(uint64_t(header.width) * uint64_t(header.height) * uint64_t(header.channels), maxBytes);
}

// What the load of a promised picture can take at most, counted here from
// its sides alone (never the decoder's own claim): its rows at the file's
// depth of up to 16 bits, their 8-bit copy and the texture, and never more
// than the budget. The pixel step's deadline follows from it.
uint64_t loadEstimate(const protocol::reply& header, uint64_t maxBytes) {
    const uint64_t w = uint64_t(header.width), h = uint64_t(header.height);
    return std::min(w * h * uint64_t(header.channels) * 3 + ofTextureBytes(w, h, header.channels), maxBytes);
}

// The pixels of the promised picture (or of it turned a quarter, by its
// EXIF orientation): every row inside the `memoryBytes` of shared memory
// handed over, one stride apart (rows padded to at most 4 bytes, top down
// or bottom up), and, with the texture, within the budget.
bool pixelsAcceptable(const protocol::reply& pixels, const protocol::reply& promise, uint64_t memoryBytes,
                      uint64_t maxBytes) {
    if ((pixels.kind != protocol::pixelsReady && pixels.kind != protocol::rowsStarted) ||
        !isChannelCount(pixels.channels) || pixels.blueFirst > 1)
        return false;
    const bool asPromised = pixels.width == promise.width && pixels.height == promise.height;
    const bool turned = pixels.width == promise.height && pixels.height == promise.width;
    if (!asPromised && !turned) return false;
    const int64_t w = pixels.width, h = pixels.height;  // each 1 to 65535: no product below overflows
    const int64_t rowBytes = w * pixels.channels;
    const int64_t step = pixels.rowStride < 0 ? -pixels.rowStride : pixels.rowStride;
    if (step < rowBytes || step >= rowBytes + 4 || pixels.byteCount > memoryBytes ||
        pixels.topRowOffset > pixels.byteCount)
        return false;
    const int64_t top = int64_t(pixels.topRowOffset), last = top + (h - 1) * pixels.rowStride;
    if (std::min(top, last) < 0 || uint64_t(std::max(top, last) + rowBytes) > pixels.byteCount) return false;
    return pixels.byteCount + ofTextureBytes(uint64_t(w), uint64_t(h), pixels.channels) <= maxBytes;
}

// The same layout, word for word: the end of rows repeats their start.
bool sameLayout(const protocol::reply& a, const protocol::reply& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels && a.blueFirst == b.blueFirst &&
           a.rowStride == b.rowStride && a.topRowOffset == b.topRowOffset && a.byteCount == b.byteCount;
}

}  // namespace ofReplyChecks
