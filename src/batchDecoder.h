// Decoding one picture away from the GL thread, for the batch renderer: the
// one place where a batch turns a file into pixels. Each worker thread has a
// decoder of its own; the GL thread uploads the pixels it hands over
// (ofImage::loadPixels) and lets them go.
#pragma once
#include <cstdint>
#include <string>

#include "ofImageFormats.h"
#include "ofTexture.h"  // ofPixelRows

/// A decoded picture, owning its pixels until it goes away.
class batchPicture {
public:
    bool empty() const { return bitmap.empty(); }
    /// The pixels where they lie (valid while this lives).
    const ofPixelRows& rows() const { return pixelRows; }
    void reset();

private:
    friend class batchDecoder;
    ofDecodedBitmap bitmap;
    ofPixelRows pixelRows;
};

/// One decoder; use one per thread.
class batchDecoder {
public:
    /// Decodes the file at `path` (used as given) into `out` with the
    /// viewer's rules: an accepted format, sides of 1 to `maxSide` pixels,
    /// at most `maxBytes` held while loading. False, with `out` empty, for
    /// anything else.
    bool decode(const std::string& path, int maxSide, uint64_t maxBytes, batchPicture& out);
};
