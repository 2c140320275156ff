// Picture files written byte by byte, for the forms no common tool writes:
// GIFs whose images sit anywhere on their logical screen (none of them, one
// of no pixels, several), and grey-and-alpha TGAs in every corner order,
// plain or run-length encoded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pictureFiles.h"

/// One image of a GIF: its place on the screen and its palette indices,
/// rows top down.
struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;
    bool interlaced = false;
    int delay = 0;     ///< its graphic control block's delay, in hundredths of a second
    int disposal = 0;  ///< and its disposal: 0 none, 1 keep, 2 to the background, 3 to what was there
    std::vector<Rgba> localPalette;  ///< a table of its own (256 entries written) when not empty
};

/// A GIF89a of a w x h screen with a global palette (at most 256 entries)
/// and `images` in order, each with a graphic control block that makes
/// `transparentIndex` transparent (none when negative).
std::string gifFile(int screenWidth, int screenHeight, const std::vector<Rgba>& palette, int transparentIndex,
                    const std::vector<GifImage>& images);

/// A grey-and-alpha TGA (16 bits a pixel, 8 of them alpha) of w x h pixels
/// given as (grey, alpha) pairs, rows top down, stored from the corner the
/// two flags name. With `runLength` (type 11) pixels are packed in runs of
/// equal pixels and literal packets, and the last packet claims
/// `overshoot` pixels more than the picture has.
std::string greyAlphaTga(int w, int h, const std::vector<uint8_t>& greyAlpha, bool runLength, bool rightToLeft,
                         bool topDown, int overshoot = 0);
