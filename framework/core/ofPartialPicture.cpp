// The copy with an alpha channel, and its words.
#include "ofPartialPicture.h"

#include <new>

#include "ofPictureResult.h"

bool ofOpaqueAbove(const ofPixelRows& rows, int rowsFromFile, std::vector<unsigned char>& pixels, ofPixelRows& out) {
    pixels.clear();
    if (!rows.top || rows.width < 1 || rows.height < 1 || rows.channels < 1 || rows.channels > 4) return false;
    try {
        pixels.assign(size_t(rows.width) * size_t(rows.height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool grey = rows.channels < 3;
    for (int y = 0; y < rowsFromFile && y < rows.height; ++y) {
        const unsigned char* from = rows.top + rows.stride * y;
        unsigned char* to = pixels.data() + size_t(y) * size_t(rows.width) * 4;
        for (int x = 0; x < rows.width; ++x, to += 4, from += rows.channels) {
            to[0] = from[0];
            to[1] = grey ? from[0] : from[1];
            to[2] = grey ? from[0] : from[2];
            to[3] = rows.channels == 4 ? from[3] : rows.channels == 2 ? from[1] : 255;
        }
    }
    out = ofPixelRows::packed(pixels.data(), rows.width, rows.height, 4);
    out.blueFirst = rows.blueFirst;
    return true;
}

std::string ofPartialReason(const std::string& what, int rowsFromFile, int height) {
    return ofPictureResult::damaged(what + " up to row " + std::to_string(rowsFromFile) + " of " + std::to_string(height))
        .text();
}
