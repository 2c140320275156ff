// Colour-mapped TGA (image type 1; a run-length one, type 9, reaches this
// reader already expanded to type 1 by the decoder's own check of TGA runs):
// indices of 8 or 16 bits into a colour map of 15-, 16-, 24- or 32-bit
// entries that starts at the header's first entry index, from any of the
// four corners. An index outside the map is a transparent pixel, as other
// viewers show it; FreeImage reads such indices from a grey ramp of its own
// and misplaces a map that does not start at 0. Entries of 32 bits carry
// alpha; the picture is given as 24-bit RGB when every pixel is an opaque
// entry, else as 32-bit RGBA.
#include <cstring>
#include <new>
#include <vector>

#include "ofBitmapOwner.h"
#include "ofPictureReaders.h"

namespace {

constexpr uint64_t headerBytes = 18;

struct tgaLayout {
    uint32_t width = 0, height = 0;
    bool rightToLeft = false, topDown = false;
    unsigned indexBytes = 0, entryBits = 0;
    uint32_t firstEntry = 0, entries = 0;
    uint64_t mapStart = 0, dataStart = 0;
};

bool readLayout(const ofReaderInput& source, tgaLayout& out) {
    unsigned char header[headerBytes];
    if (!source.readAt(0, header, sizeof header) || header[1] != 1 || header[2] != 1) return false;
    tgaLayout layout;
    layout.firstEntry = ofLittleEndian16(header + 3);
    layout.entries = ofLittleEndian16(header + 5);
    layout.entryBits = header[7];
    layout.width = ofLittleEndian16(header + 12);
    layout.height = ofLittleEndian16(header + 14);
    layout.indexBytes = header[16] == 8 ? 1 : header[16] == 16 ? 2 : 0;
    layout.rightToLeft = (header[17] & 0x10) != 0;
    layout.topDown = (header[17] & 0x20) != 0;
    layout.mapStart = headerBytes + header[0];
    layout.dataStart = ofTgaDataStart(header);
    const bool entryKnown = layout.entryBits == 15 || layout.entryBits == 16 || layout.entryBits == 24 || layout.entryBits == 32;
    if (!entryKnown || layout.indexBytes == 0 || layout.width == 0 || layout.height == 0) return false;
    if (layout.dataStart > source.size ||
        uint64_t(layout.width) * layout.height * layout.indexBytes > source.size - layout.dataStart)
        return false;
    out = layout;
    return true;
}

bool takesTga(const ofReaderInput& source) {
    unsigned char header[headerBytes];
    return source.readAt(0, header, sizeof header) && header[1] == 1 && header[2] == 1;
}

bool readTgaHeader(const ofReaderInput& source, ofPictureHeader& out) {
    tgaLayout layout;
    if (!readLayout(source, layout)) return false;
    out.width = int(layout.width);
    out.height = int(layout.height);
    out.channels = 4;  // the dearer case: whether it turns out opaque is known once decoded
    out.loadBytes = ofBitmapBytes(layout.width, layout.height, 32) + ofTextureBytes(layout.width, layout.height, 4) +
                    uint64_t(layout.width) * layout.indexBytes;
    return true;
}

struct rgbaEntry {
    BYTE r = 0, g = 0, b = 0, a = 0;
};

// The map's entries as RGBA: 15 and 16 bits as 5-5-5 (the top bit not read
// as alpha, as the format's attribute bits seldom say), 24 bits opaque, 32
// bits with their alpha byte.
bool readMap(const ofReaderInput& source, const tgaLayout& layout, std::vector<rgbaEntry>& map) {
    const unsigned entryBytes = (layout.entryBits + 7) / 8;
    std::vector<unsigned char> bytes(size_t(layout.entries) * entryBytes);
    if (!source.readAt(layout.mapStart, bytes.data(), bytes.size())) return false;
    map.resize(layout.entries);
    for (uint32_t i = 0; i < layout.entries; ++i) {
        const unsigned char* e = &bytes[size_t(i) * entryBytes];
        rgbaEntry& to = map[i];
        if (entryBytes == 2) {
            const uint32_t v = ofLittleEndian16(e);
            auto five = [](uint32_t bits) { return BYTE((bits * 255 + 15) / 31); };
            to = {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31), 255};
        } else {
            to = {e[2], e[1], e[0], BYTE(entryBytes == 4 ? e[3] : 255)};
        }
    }
    return true;
}

FIBITMAP* decodeTga(const ofReaderInput& source) {
    tgaLayout layout;
    if (!readLayout(source, layout)) return nullptr;
    std::vector<rgbaEntry> map;
    std::vector<unsigned char> row;
    try {
        if (!readMap(source, layout, map)) return nullptr;
        row.resize(size_t(layout.width) * layout.indexBytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ofBitmapPtr dib(FreeImage_Allocate(int(layout.width), int(layout.height), 32));
    if (!dib) return nullptr;
    bool opaque = true;
    for (uint32_t r = 0; r < layout.height; ++r) {
        if (!source.readAt(layout.dataStart + uint64_t(r) * row.size(), row.data(), row.size())) return nullptr;
        // FreeImage's rows run bottom up, as a TGA's do unless it says otherwise.
        BYTE* line = FreeImage_GetScanLine(dib.get(), int(layout.topDown ? layout.height - 1 - r : r));
        for (uint32_t x = 0; x < layout.width; ++x) {
            const size_t at = size_t(layout.rightToLeft ? layout.width - 1 - x : x) * layout.indexBytes;
            const uint32_t index = layout.indexBytes == 1 ? row[at] : ofLittleEndian16(&row[at]);
            const bool inMap = index >= layout.firstEntry && index - layout.firstEntry < layout.entries;
            const rgbaEntry entry = inMap ? map[index - layout.firstEntry] : rgbaEntry();
            BYTE* to = line + size_t(x) * 4;
            to[FI_RGBA_RED] = entry.r;
            to[FI_RGBA_GREEN] = entry.g;
            to[FI_RGBA_BLUE] = entry.b;
            to[FI_RGBA_ALPHA] = entry.a;
            opaque = opaque && entry.a == 255;
        }
    }
    return opaque ? FreeImage_ConvertTo24Bits(dib.get()) : dib.release();
}

}  // namespace

const ofPictureReader ofTgaColourMapReader = {"TGA, colour-mapped", FIF_TARGA, takesTga, readTgaHeader, decodeTga};
