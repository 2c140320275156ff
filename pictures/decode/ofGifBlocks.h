// A GIF's blocks as our readers read them (ofGifCodes.h reads their bytes
// and LZW codes): the logical screen with its colour table, each image's
// descriptor with its own table, the graphic control and loop extensions,
// and an image's rows of palette indices. The still picture's reader
// (ofGifReader.cpp) and the animation's (ofGifFrames.cpp) compose them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ofGifCodes.h"

constexpr unsigned char ofGifImageRecord = 0x2C, ofGifExtensionRecord = 0x21, ofGifTrailerRecord = 0x3B;

struct ofGifColourTable {
    unsigned char rgb[256 * 3] = {};
    unsigned count = 0;  ///< 0: none
};

struct ofGifScreenHeader {
    uint32_t width = 0, height = 0;
    ofGifColourTable global;
};

/// The screen's descriptor and its table, from the file's start.
bool ofGifReadScreen(ofGifCursor& in, ofGifScreenHeader& out);

struct ofGifImageHeader {
    uint32_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    ofGifColourTable local;
};

/// An image's descriptor and its table, after its record byte.
bool ofGifReadImageHeader(ofGifCursor& in, ofGifImageHeader& out);

struct ofGifControl {
    int disposal = 0;  ///< 2: to the background (transparent), 3: to what was there
    int delay = 0;     ///< hundredths of a second
    int transparent = -1;
};

/// An extension, read past, after its record byte: a graphic control
/// block's values go to `control`; a loop extension sets `loops`, and its
/// count (0 for ever) goes to `loopCount` when given.
bool ofGifReadExtension(ofGifCursor& in, ofGifControl& control, bool& loops, int* loopCount = nullptr);

/// An image's data when the image has nothing to draw: none at all (the
/// next record follows its descriptor at once), or a code size and
/// sub-blocks.
bool ofGifSkipImageData(ofGifCursor& in);

/// Rows of `image`'s palette indices, as its data decodes (interlaced ones
/// in their four passes): `row`(r, indices, count) for row r from the
/// image's top, `count` indices (fewer in the last row of data that ends
/// early, which leaves the rest undrawn). "" when the data is read; else
/// what is wrong, in words a user reads.
std::string ofGifReadRows(ofGifCursor& in, const ofGifImageHeader& image,
                          const std::function<void(uint32_t r, const uint16_t* indices, uint32_t count)>& row);
