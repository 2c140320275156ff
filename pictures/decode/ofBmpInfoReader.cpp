// BMP files that FreeImage refuses or reads unlike other viewers: those with
// a version 4 or 5 information header (108 or 124 bytes), the form
// ImageMagick writes by default and image editors write when they keep
// colour-space information; those with the 52- or 56-byte header that adds
// the bit-field masks to the 40-byte one (read like the first part of a
// version 4 header); and 32-bit pictures with the 40-byte header, whose
// fourth byte FreeImage takes for alpha. Read here: palettes of 1, 4 and 8
// bits (plain or run-length encoded), 16 and 32 bits with bit-field masks
// (the alpha mask included), 16 bits as 5-5-5, 24 bits, and 32 bits without
// masks, whose fourth byte is alpha only where a version 4 or 5 header says
// the picture may have some; with the older headers it is unused and the
// picture opaque. Embedded JPEG or PNG data and colour profiles are not read
// (the colours are taken as they are, as other viewers do without colour
// management).
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ofBitmapOwner.h"
#include "ofPictureReaders.h"

namespace {

constexpr uint32_t fileHeaderBytes = 14;
enum : uint32_t { plainPixels = 0, runLength8 = 1, runLength4 = 2, bitFields = 3, alphaBitFields = 6 };

// The information headers read here: 40 bytes (for 32-bit pictures and the
// alpha bit fields only), 52 and 56 (masks inside the header), 108 and 124.
bool readsInfoHeader(uint32_t infoBytes, unsigned bitsPerPixel, uint32_t compression) {
    if (infoBytes == 40) return bitsPerPixel == 32 || compression == alphaBitFields;
    return infoBytes == 52 || infoBytes == 56 || infoBytes == 108 || infoBytes == 124;
}

struct channelMask {
    uint32_t mask = 0;
    unsigned shift = 0, bits = 0;

    // A mask must be one run of bits within the pixel.
    bool set(uint32_t value, unsigned bitsPerPixel) {
        mask = value;
        if (value == 0) return true;
        if (bitsPerPixel < 32 && (value >> bitsPerPixel) != 0) return false;
        while (!((value >> shift) & 1u)) ++shift;
        const uint64_t run = uint64_t(value) >> shift;
        if ((run & (run + 1)) != 0) return false;  // not contiguous
        while ((run >> bits) & 1u) ++bits;
        return true;
    }
    // The channel of `pixel` scaled to 0 to 255.
    BYTE of(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8) return BYTE(value >> (bits - 8));
        const uint32_t most = (1u << bits) - 1;
        return BYTE((value * 255 + most / 2) / most);
    }
};

struct bmpLayout {
    uint32_t pixelOffset = 0;
    uint32_t width = 0, height = 0;
    bool topDown = false;
    unsigned bitsPerPixel = 0;
    uint32_t compression = 0;
    channelMask red, green, blue, alpha;
    unsigned paletteEntries = 0;
    uint64_t stride = 0;  // bytes per row of plain pixels

    bool paletted() const { return bitsPerPixel <= 8; }
    bool runLength() const { return compression == runLength8 || compression == runLength4; }
    // What the decoded bitmap holds: 8 (palette indices), 24 or 32 bits.
    unsigned outputBits() const { return paletted() ? 8 : bitsPerPixel == 24 || alpha.mask == 0 ? 24 : 32; }
};

bool readLayout(const ofReaderInput& source, bmpLayout& out) {
    unsigned char header[fileHeaderBytes + 124];
    if (!source.readAt(0, header, fileHeaderBytes + 4)) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    const uint32_t infoBytes = ofLittleEndian32(header + fileHeaderBytes);
    if (infoBytes != 40 && infoBytes != 52 && infoBytes != 56 && infoBytes != 108 && infoBytes != 124) return false;
    if (!source.readAt(0, header, fileHeaderBytes + infoBytes)) return false;
    unsigned char* info = header + fileHeaderBytes;

    bmpLayout layout;
    layout.pixelOffset = ofLittleEndian32(header + 10);
    const int32_t width = int32_t(ofLittleEndian32(info + 4)), height = int32_t(ofLittleEndian32(info + 8));
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return false;
    layout.width = uint32_t(width);
    layout.topDown = height < 0;
    layout.height = uint32_t(height < 0 ? -height : height);
    layout.bitsPerPixel = ofLittleEndian16(info + 14);
    layout.compression = ofLittleEndian32(info + 16);
    const unsigned bpp = layout.bitsPerPixel;
    if (!readsInfoHeader(infoBytes, bpp, layout.compression)) return false;
    // Only the newer headers say that the fourth byte of a 32-bit pixel
    // without masks may be alpha; the masks' alpha only from a header that
    // holds one, or the alpha bit fields.
    const bool newer = infoBytes >= 108;
    const bool alphaMask = infoBytes >= 56 || layout.compression == alphaBitFields;
    uint64_t masksAfterHeader = 0;

    bool masksOk = true;
    switch (layout.compression) {
        case plainPixels:
            if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
            if (bpp == 16)
                masksOk = layout.red.set(0x7C00, 16) && layout.green.set(0x03E0, 16) && layout.blue.set(0x001F, 16);
            if (bpp == 32)
                masksOk = layout.red.set(0x00FF0000, 32) && layout.green.set(0x0000FF00, 32) &&
                          layout.blue.set(0x000000FF, 32) && layout.alpha.set(newer ? 0xFF000000 : 0, 32);
            break;
        case runLength8:
        case runLength4:
            // Run-length data runs bottom up only.
            if (bpp != (layout.compression == runLength8 ? 8u : 4u) || layout.topDown) return false;
            break;
        case bitFields:
        case alphaBitFields:
            if (bpp != 16 && bpp != 32) return false;
            // A 40-byte header is followed by its masks, three, or four with alpha.
            if (infoBytes == 40) masksAfterHeader = alphaMask ? 16 : 12;
            if (masksAfterHeader > 0 && !source.readAt(fileHeaderBytes + 40, info + 40, size_t(masksAfterHeader)))
                return false;
            masksOk = layout.red.set(ofLittleEndian32(info + 40), bpp) && layout.green.set(ofLittleEndian32(info + 44), bpp) &&
                      layout.blue.set(ofLittleEndian32(info + 48), bpp) &&
                      layout.alpha.set(alphaMask ? ofLittleEndian32(info + 52) : 0, bpp);
            break;
        default:
            return false;  // embedded JPEG or PNG, or unknown
    }
    if (!masksOk) return false;

    uint64_t pixelsStart = fileHeaderBytes + infoBytes + masksAfterHeader;
    if (layout.paletted()) {
        const uint32_t used = ofLittleEndian32(info + 32), most = 1u << bpp;
        layout.paletteEntries = used == 0 || used > most ? most : used;
        pixelsStart += uint64_t(layout.paletteEntries) * 4;
    }
    if (layout.pixelOffset < pixelsStart || layout.pixelOffset >= source.size) return false;
    layout.stride = (uint64_t(layout.width) * bpp + 31) / 32 * 4;
    if (!layout.runLength() && layout.stride * layout.height > source.size - layout.pixelOffset) return false;
    out = layout;
    return true;
}

bool takesBmp(const ofReaderInput& source) {
    unsigned char start[fileHeaderBytes + 20];
    if (!source.readAt(0, start, sizeof start) || start[0] != 'B' || start[1] != 'M') return false;
    const unsigned char* info = start + fileHeaderBytes;
    return readsInfoHeader(ofLittleEndian32(info), ofLittleEndian16(info + 14), ofLittleEndian32(info + 16));
}

bool readBmpHeader(const ofReaderInput& source, ofPictureHeader& out) {
    bmpLayout layout;
    if (!readLayout(source, layout)) return false;
    const uint64_t w = layout.width, h = layout.height;
    const unsigned bits = layout.outputBits();
    out.width = int(std::min<uint64_t>(w, std::numeric_limits<int>::max()));
    out.height = int(std::min<uint64_t>(h, std::numeric_limits<int>::max()));
    out.channels = bits == 32 ? 4 : 3;
    // The bitmap; for a palette an RGB copy, for alpha an RGB copy in case it
    // turns out all zero (taken as no alpha, as for the older headers); the
    // texture; and run-length data, read whole.
    out.loadBytes = ofBitmapBytes(w, h, bits) + (bits != 24 ? ofBitmapBytes(w, h, 24) : 0) +
                    ofTextureBytes(w, h, out.channels) +
                    (layout.runLength() ? source.size - layout.pixelOffset : 0);
    return true;
}

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------


bool readPalette(const ofReaderInput& source, const bmpLayout& layout, FIBITMAP* dib) {
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    if (!palette) return false;
    std::memset(palette, 0, sizeof(RGBQUAD) * 256);  // indices past the file's palette are black
    unsigned char entries[256 * 4];
    unsigned char infoSize[4];
    if (!source.readAt(fileHeaderBytes, infoSize, 4)) return false;
    if (!source.readAt(fileHeaderBytes + ofLittleEndian32(infoSize), entries, layout.paletteEntries * 4u)) return false;
    for (unsigned i = 0; i < layout.paletteEntries; ++i) {
        palette[i].rgbBlue = entries[i * 4];
        palette[i].rgbGreen = entries[i * 4 + 1];
        palette[i].rgbRed = entries[i * 4 + 2];
    }
    return true;
}

// One row of the file, as stored, into the bitmap's scan line.
void convertRow(const bmpLayout& layout, const unsigned char* from, BYTE* to) {
    const unsigned bpp = layout.bitsPerPixel;
    const uint32_t w = layout.width;
    if (layout.paletted()) {
        if (bpp == 8) {
            std::memcpy(to, from, w);
            return;
        }
        const unsigned perByte = 8 / bpp, valueMask = (1u << bpp) - 1;
        for (uint32_t x = 0; x < w; ++x)
            to[x] = BYTE((from[x / perByte] >> (8 - bpp * (x % perByte + 1))) & valueMask);
        return;
    }
    if (bpp == 24) {
        for (uint32_t x = 0; x < w; ++x, from += 3, to += 3) {
            to[FI_RGBA_BLUE] = from[0];
            to[FI_RGBA_GREEN] = from[1];
            to[FI_RGBA_RED] = from[2];
        }
        return;
    }
    const unsigned step = layout.outputBits() / 8;
    for (uint32_t x = 0; x < w; ++x, to += step) {
        const uint32_t pixel = bpp == 16 ? ofLittleEndian16(from + x * 2) : ofLittleEndian32(from + x * 4);
        to[FI_RGBA_RED] = layout.red.of(pixel);
        to[FI_RGBA_GREEN] = layout.green.of(pixel);
        to[FI_RGBA_BLUE] = layout.blue.of(pixel);
        if (step == 4) to[FI_RGBA_ALPHA] = layout.alpha.of(pixel);
    }
}

bool readPlainPixels(const ofReaderInput& source, const bmpLayout& layout, FIBITMAP* dib) {
    std::vector<unsigned char> row;
    try {
        row.resize(size_t(layout.stride));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t r = 0; r < layout.height; ++r) {
        if (!source.readAt(layout.pixelOffset + r * layout.stride, row.data(), row.size())) return false;
        convertRow(layout, row.data(), FreeImage_GetScanLine(dib, int(layout.topDown ? layout.height - 1 - r : r)));
    }
    return true;
}

// Run-length data: pairs of (count, index) or an escape (0, then 0 for the
// end of a row, 1 for the end of the picture, 2 and two bytes to move right
// and up, or n > 2 for n indices as they are, padded to an even count of
// bytes). Pixels it skips keep index 0; what runs past a row's end is
// dropped. Data that ends before the last row is a truncated file.
bool readRunLengthPixels(const ofReaderInput& source, const bmpLayout& layout, FIBITMAP* dib) {
    std::vector<unsigned char> data;
    try {
        data.resize(size_t(source.size - layout.pixelOffset));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!source.readAt(layout.pixelOffset, data.data(), data.size())) return false;
    const bool fourBits = layout.compression == runLength4;
    const uint64_t w = layout.width, h = layout.height;
    uint64_t x = 0, y = 0;
    auto put = [&](unsigned index) {
        if (x < w && y < h) FreeImage_GetScanLine(dib, int(y))[x] = BYTE(index);
        ++x;
    };
    size_t at = 0;
    while (y < h) {
        if (data.size() - at < 2) return y == h - 1 && x >= w;  // the last row full, its end not marked
        const unsigned count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) put(fourBits ? (i % 2 ? value & 15u : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (data.size() - at < 2) return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const size_t bytes = fourBits ? (value + 1) / 2 : value;
            if (data.size() - at < bytes) return false;
            for (unsigned i = 0; i < value; ++i)
                put(fourBits ? (i % 2 ? data[at + i / 2] & 15u : data[at + i / 2] >> 4) : data[at + i]);
            at += std::min(data.size() - at, bytes + (bytes & 1));
        }
    }
    return true;
}

FIBITMAP* decodeBmp(const ofReaderInput& source) {
    bmpLayout layout;
    if (!readLayout(source, layout)) return nullptr;
    if (layout.width > uint32_t(std::numeric_limits<int>::max()) || layout.height > uint32_t(std::numeric_limits<int>::max()))
        return nullptr;
    const unsigned bits = layout.outputBits();
    ofBitmapPtr bitmap(FreeImage_Allocate(int(layout.width), int(layout.height), int(bits)));
    if (!bitmap) return nullptr;
    if (layout.paletted()) {
        if (!readPalette(source, layout, bitmap.get())) return nullptr;
        if (layout.runLength()) {
            for (uint32_t y = 0; y < layout.height; ++y) std::memset(FreeImage_GetScanLine(bitmap.get(), int(y)), 0, layout.width);
            if (!readRunLengthPixels(source, layout, bitmap.get())) return nullptr;
            return bitmap.release();
        }
    }
    if (!readPlainPixels(source, layout, bitmap.get())) return nullptr;
    return bitmap.release();
}

}  // namespace

const ofPictureReader ofBmpInfoReader = {"BMP, version 3, 4 or 5 header, or 32 bits", FIF_BMP, takesBmp, readBmpHeader, decodeBmp};
