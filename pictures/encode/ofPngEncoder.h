// PNG encoding on all cores: the picture is cut into strips of rows, each
// strip filtered and deflated on a thread of its own, and the strips joined
// into one zlib stream (each strip but the last ending on a full flush, so
// that it ends on a byte boundary, and the checksums combined). Each strip
// starts with the end of the previous one as its dictionary, so the cut
// costs almost nothing in size. The file is an ordinary PNG that any reader
// decodes. Needs zlib only; no OpenGL, no FreeImage.
#pragma once
#include <cstdint>
#include <vector>

#include "ofPixelRows.h"

/// The zlib level used when none is asked for: measured on photographs and
/// renders of them, it keeps files within a few percent of what the common
/// tools write at their defaults, at a fraction of their time.
constexpr int ofDefaultPngCompression = 3;

/// Encodes `source` (8-bit RGB or RGBA rows, red first) as a complete PNG
/// file into `out`, with zlib level `compression` (0 stores, 9 is the
/// smallest and slowest) on up to `threads` threads (0: one per core).
/// False, with `out` emptied, when the source is not a picture this writes
/// (blue first among them) or memory runs out.
bool ofEncodePng(const ofPixelRows& source, int compression, int threads, std::vector<uint8_t>& out);
