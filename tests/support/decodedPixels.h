// Decoded pictures as RGBA rows top down, whatever layout they came in, to
// compare them with a reference decoder's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "magickReference.h"  // RgbaPixels
#include "ofImageFormats.h"
#include "ofPixelRows.h"

/// `rows` as RGBA: grey spread to the three colours, opaque without alpha.
RgbaPixels rgbaOf(const ofPixelRows& rows);

/// The file decoded in this process (ofDecodeImage), as RGBA; no pixels when
/// it is refused. `channels`, when given, gets the decoded picture's (0 when
/// refused).
RgbaPixels decodedHere(const std::string& path, int* channels = nullptr);

/// The decode of ofDecodeBitmap in its two steps, as the decoder process
/// runs them: `promised` hears the header's promise (width, height,
/// channels) once the header is accepted, before any pixel is decoded.
bool decodeAfterHeader(const std::string& path, int maxSide, ofDecodedBitmap& out, uint64_t maxBytes,
                       const std::function<void(int width, int height, int channels)>& promised);
