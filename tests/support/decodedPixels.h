// Decoded pictures as RGBA rows top down, whatever layout they came in, to
// compare them with a reference decoder's.
#pragma once
#include <string>

#include "magickReference.h"  // RgbaPixels
#include "ofPixelRows.h"

/// `rows` as RGBA: grey spread to the three colours, opaque without alpha.
RgbaPixels rgbaOf(const ofPixelRows& rows);

/// The file decoded in this process (ofDecodeImage), as RGBA; no pixels when
/// it is refused. `channels`, when given, gets the decoded picture's (0 when
/// refused).
RgbaPixels decodedHere(const std::string& path, int* channels = nullptr);
