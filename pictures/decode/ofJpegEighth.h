// A baseline JPEG decoded at an eighth of its sides from the DC
// coefficients (and, for chroma sampled at half the luma's rate, those of
// odd frequency), the scan read by several threads at once: the first look
// at a big picture, up before libjpeg's own eighth-size decode (whose
// Huffman decode of every coefficient runs on one thread) would be done.
//
// Each 8 x 8 block's mean is the pixel libjpeg's eighth-size decode gives
// for it; a grey picture comes out byte for byte as that decode's, a 4:4:4
// one too. A chroma block of 4:2:0 gives its four quarters' means, as
// libjpeg's 2 x 2 transform does (within 2 levels); one of 4:2:2 or 4:4:0
// its two halves' (where libjpeg repeats the block's mean). The colours are
// turned into RGB as JFIF says. A file it does not take, or one damaged in
// any way, is left to libjpeg: the caller decodes it so instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ofJpegRows.h"  // ofRowTarget

/// Decodes the baseline JPEG held whole in `file` at an eighth of its sides
/// (each rounded up) into `target`: 1 channel for a grey picture, 3 for
/// colour or 4 with a filler byte 255; blueFirst honoured, the target's
/// scaleDenominator not looked at. `threads`: how many threads read the
/// entropy-coded data (1: this thread alone). `iccProfile`, when given,
/// receives the colour profile of the APP2 "ICC_PROFILE" markers in their
/// sequence order (empty when there is none or it is malformed); the caller
/// converts to sRGB. False for a file it does not take (progressive,
/// arithmetic, lossless, 12 bits, CMYK or RGB, an Adobe marker, more than
/// one scan, a size other than the target's) or cannot decode soundly; the
/// rows may then be partly written.
bool ofDecodeJpegEighth(const unsigned char* file, size_t size, const ofRowTarget& target, int threads,
                        std::vector<unsigned char>* iccProfile);

/// The same with a scan that has no restart markers cut into pieces of
/// `pieceBits` bits, one decode from a guess each (0: one a thread, as
/// ofDecodeJpegEighth does). Tiny pieces make every join between pieces
/// happen many times over, which is what the tests use it for.
bool ofDecodeJpegEighthInPieces(const unsigned char* file, size_t size, const ofRowTarget& target, int threads,
                                uint64_t pieceBits, std::vector<unsigned char>* iccProfile);
