// What a JPEG file's markers say about its picture, read by us before any
// decoder call: the frame header's size and components, whether it is
// progressive, and the EXIF orientation.
//
// libjpeg allocates a progressive picture's whole coefficient buffer as soon
// as its header is read (a file of a kilobyte can ask for gigabytes), so the
// size is taken from the frame header here and checked against the budget
// first. Reads only through `readAt`; never allocates more than a segment's
// few bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

struct ofJpegHeader {
    int width = 0, height = 0;  ///< as stored, before any EXIF turn
    int components = 0;         ///< 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK
    bool progressive = false;   ///< SOF2, SOF6, SOF10 or SOF14: every coefficient kept until the end
    int orientation = 1;        ///< the EXIF orientation tag, 1 to 8 (1 when absent or unreadable)
    /// Largest horizontal and vertical sampling factor, and each
    /// component's own (up to 4 components).
    int maxH = 1, maxV = 1;
    int samplingH[4] = {1, 1, 1, 1}, samplingV[4] = {1, 1, 1, 1};

    /// True when the EXIF turn swaps width and height (orientations 5 to 8).
    bool turnsSideways() const { return orientation >= 5 && orientation <= 8; }
    /// Bytes libjpeg keeps for the coefficients of a progressive picture
    /// (64 two-byte values per 8 x 8 block of each component); 0 otherwise.
    uint64_t coefficientBytes() const;
};

/// Exactly `count` bytes from `offset`; false past the end.
using ofReadAt = std::function<bool(uint64_t offset, void* buffer, size_t count)>;

/// Walks the markers from the start of image to the first frame header.
/// False when the file is no JPEG, ends or breaks before a frame header, or
/// the frame declares no size (height 0, given later by a DNL marker).
bool ofReadJpegHeader(const ofReadAt& readAt, ofJpegHeader& out);
