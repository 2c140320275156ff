// Readers of our own for the few forms of picture file that FreeImage
// refuses or reads unlike every other viewer: BMP with a version 3, 4 or 5
// header or with a 32-bit BI_RGB one, GIF (its first frame, and codes of
// more than 8 bits), grey-and-alpha and colour-mapped TGA, TIFF of
// 64-bit floating-point samples, and still WebP (whose reader
// in FreeImage starts threads the decoder process may not start). Each is two steps, so that a caller can refuse a
// picture from its header alone: the header step reads no pixel data and
// allocates nothing of the picture's size; the decode step gives a FreeImage
// bitmap in FreeImage's own layout (rows bottom up, colour bytes in FI_RGBA_*
// order, 8 bits per channel, 8, 24 or 32 bits per pixel) that the usual
// conversion and upload take as they take FreeImage's own.
//
// A reader reads its file only through the decoder's handle (FreeImage's IO
// callbacks), never by path, and checks every size and offset the file
// declares against the file itself: a damaged file fails, it is never read
// or written outside a buffer.
//
// Depends on FreeImage (and libwebp); used by the decoder (ofImageFormats.cpp) and its
// format checks (ofFormatChecks.cpp).
#pragma once
#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ofImageFormats.h"

/// A picture file's bytes, read through the decoder's handle.
struct ofReaderInput {
    FreeImageIO* io = nullptr;
    fi_handle handle = nullptr;
    uint64_t size = 0;  ///< bytes in the file

    /// Exactly `count` bytes from `offset`; false when the file holds fewer.
    bool readAt(uint64_t offset, void* buffer, size_t count) const;
};

/// What a header promises, before any pixel is decoded: the size, the
/// channels as the picture will load, and every byte the load will hold.
using ofPictureHeader = ofPicturePromise;

struct ofPictureReader {
    const char* name;
    FREE_IMAGE_FORMAT format;  ///< the detected format of the files it may take
    /// True when the file is of the form this reader is for (a few bytes of
    /// its header are read to tell).
    bool (*takes)(const ofReaderInput& source);
    /// The picture's size, layout and cost from its header alone; false for
    /// a header that is damaged or of a kind the reader does not know.
    bool (*readHeader)(const ofReaderInput& source, ofPictureHeader& out);
    /// The whole picture, or null when the file is damaged, incomplete, or
    /// not as its header said. The caller frees the bitmap.
    FIBITMAP* (*decode)(const ofReaderInput& source);
    /// What was wrong with the file when decode last failed on this thread,
    /// in words a user reads ("" when it cannot tell); null for a reader
    /// that never tells.
    std::string (*problem)() = nullptr;
};

/// The reader of our own for this file, or null when FreeImage reads it.
const ofPictureReader* ofPictureReaderFor(FREE_IMAGE_FORMAT format, const ofReaderInput& source);

// The readers, each in a file of its own.
extern const ofPictureReader ofBmpInfoReader;      // ofBmpInfoReader.cpp
extern const ofPictureReader ofGifReader;          // ofGifReader.cpp
extern const ofPictureReader ofTgaGreyAlphaReader;  // ofTgaGreyAlphaReader.cpp
extern const ofPictureReader ofTgaColourMapReader;  // ofTgaColourMapReader.cpp
extern const ofPictureReader ofWebpReader;          // ofWebpReader.cpp
extern const ofPictureReader ofTiffFloatReader;     // ofTiffFloatReader.cpp

/// What the samples of the TIFF in `source` are ("a TIFF of 16-bit signed
/// integer samples, 3 a pixel, RGB") when they are of a form not shown: one
/// FreeImage reads wrongly, or, once its reader failed (`readerFailed`),
/// any but plain unsigned samples of up to 16 bits; "" otherwise.
std::string ofTiffUnsupportedSamples(const ofReaderInput& source, bool readerFailed);

// ---------------------------------------------------------------------------
// Small helpers the readers share
// ---------------------------------------------------------------------------

inline uint32_t ofLittleEndian16(const unsigned char* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }
inline uint32_t ofLittleEndian32(const unsigned char* at) {
    return ofLittleEndian16(at) | ofLittleEndian16(at + 2) << 16;
}

/// Where a TGA's pixels start, from its 18-byte header: past the header, the
/// image ID and the colour map (which comes before the pixels even where
/// the picture uses none).
inline uint64_t ofTgaDataStart(const unsigned char* header) {
    const uint64_t mapBytes = header[1] == 1 ? uint64_t(ofLittleEndian16(header + 5)) * ((header[7] + 7u) / 8u) : 0;
    return 18 + header[0] + mapBytes;
}

