// Grey-and-alpha TGA: 16 bits a pixel, a grey byte then an alpha byte, in a
// grey picture (image type 3; a run-length one, type 11, reaches this reader
// already expanded to type 3 by the decoder's own check of TGA runs), with
// 8 alpha bits declared, from any of the four corners. FreeImage refuses
// these. The picture is given as 32-bit RGBA.
#include <cstring>
#include <new>
#include <vector>

#include "ofPictureReaders.h"

namespace {

constexpr uint64_t headerBytes = 18;

struct tgaLayout {
    uint32_t width = 0, height = 0;
    bool rightToLeft = false, topDown = false;
    uint64_t dataStart = 0;
};

bool readLayout(const ofReaderInput& source, tgaLayout& out) {
    unsigned char header[headerBytes];
    if (!source.readAt(0, header, sizeof header)) return false;
    const bool greyAlpha = header[2] == 3 && header[16] == 16 && (header[17] & 0x0F) == 8;
    if (!greyAlpha || header[1] > 1) return false;
    tgaLayout layout;
    layout.width = ofLittleEndian16(header + 12);
    layout.height = ofLittleEndian16(header + 14);
    layout.rightToLeft = (header[17] & 0x10) != 0;
    layout.topDown = (header[17] & 0x20) != 0;
    layout.dataStart = ofTgaDataStart(header);
    if (layout.width == 0 || layout.height == 0) return false;
    if (layout.dataStart > source.size || uint64_t(layout.width) * layout.height * 2 > source.size - layout.dataStart)
        return false;
    out = layout;
    return true;
}

bool takesTga(const ofReaderInput& source) {
    unsigned char header[headerBytes];
    return source.readAt(0, header, sizeof header) && header[2] == 3 && header[16] == 16;
}

bool readTgaHeader(const ofReaderInput& source, ofPictureHeader& out) {
    tgaLayout layout;
    if (!readLayout(source, layout)) return false;
    out.width = int(layout.width);
    out.height = int(layout.height);
    out.channels = 4;
    out.loadBytes = ofBitmapBytes(layout.width, layout.height, 32) + ofTextureBytes(layout.width, layout.height, 4);
    return true;
}

FIBITMAP* decodeTga(const ofReaderInput& source) {
    tgaLayout layout;
    if (!readLayout(source, layout)) return nullptr;
    std::vector<unsigned char> row;
    try {
        row.resize(size_t(layout.width) * 2);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    FIBITMAP* dib = FreeImage_Allocate(int(layout.width), int(layout.height), 32);
    if (!dib) return nullptr;
    for (uint32_t r = 0; r < layout.height; ++r) {
        if (!source.readAt(layout.dataStart + uint64_t(r) * row.size(), row.data(), row.size())) {
            FreeImage_Unload(dib);
            return nullptr;
        }
        // FreeImage's rows run bottom up, as a TGA's do unless it says otherwise.
        BYTE* line = FreeImage_GetScanLine(dib, int(layout.topDown ? layout.height - 1 - r : r));
        for (uint32_t x = 0; x < layout.width; ++x) {
            const unsigned char* from = &row[size_t(layout.rightToLeft ? layout.width - 1 - x : x) * 2];
            BYTE* to = line + size_t(x) * 4;
            to[FI_RGBA_RED] = to[FI_RGBA_GREEN] = to[FI_RGBA_BLUE] = from[0];
            to[FI_RGBA_ALPHA] = from[1];
        }
    }
    return dib;
}

}  // namespace

const ofPictureReader ofTgaGreyAlphaReader = {"TGA, grey and alpha", FIF_TARGA, takesTga, readTgaHeader, decodeTga};
