// JPEG marker walk: start of image, segments by their lengths, the EXIF
// orientation from an APP1 "Exif" segment, up to the first frame header.
#include "ofJpegHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char startOfImage = 0xD8, endOfImage = 0xD9, startOfScan = 0xDA, app1 = 0xE1;
// Enough for any real file's segments before its frame; a file of nothing
// but tiny segments gives up instead of walking for ever.
constexpr int maxSegments = 65536;
// An EXIF segment is read whole, and a segment holds at most 65533 bytes.
constexpr size_t maxSegmentBytes = 65535;

unsigned bigEndian16(const unsigned char* at) { return unsigned(at[0]) << 8 | at[1]; }

// Frame headers: C0 to CF but for DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isProgressive(unsigned char marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Markers without a length: TEM and the restart markers.
bool standsAlone(unsigned char marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// The orientation tag (0x0112) of IFD0 in a TIFF structure; 1 when it is
// absent or any offset or count is out of the segment.
int exifOrientation(const unsigned char* tiff, size_t size) {
    if (size < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto u16 = [&](size_t at) { return little ? unsigned(tiff[at] | tiff[at + 1] << 8) : bigEndian16(tiff + at); };
    auto u32 = [&](size_t at) {
        return little ? uint32_t(tiff[at]) | uint32_t(tiff[at + 1]) << 8 | uint32_t(tiff[at + 2]) << 16 |
                            uint32_t(tiff[at + 3]) << 24
                      : uint32_t(tiff[at]) << 24 | uint32_t(tiff[at + 1]) << 16 | uint32_t(tiff[at + 2]) << 8 |
                            uint32_t(tiff[at + 3]);
    };
    if (u16(2) != 42) return 1;
    const uint64_t ifd = u32(4);
    if (ifd + 2 > size) return 1;
    const unsigned entries = u16(size_t(ifd));
    for (unsigned i = 0; i < entries; ++i) {
        const uint64_t entry = ifd + 2 + uint64_t(i) * 12;
        if (entry + 12 > size) return 1;
        if (u16(size_t(entry)) != 0x0112) continue;
        // A SHORT as the standard has it; some writers store a LONG or an
        // SLONG (types 4 and 9), which other viewers read as well.
        const unsigned type = u16(size_t(entry) + 2);
        if ((type != 3 && type != 4 && type != 9) || u32(size_t(entry) + 4) < 1) return 1;
        const uint32_t value = type == 3 ? u16(size_t(entry) + 8) : u32(size_t(entry) + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

}  // namespace

uint64_t ofJpegHeader::coefficientBytes() const {
    if (!progressive) return 0;
    // Blocks per component over the MCU grid, as libjpeg pads them.
    const uint64_t mcuColumns = (uint64_t(width) + 8u * unsigned(maxH) - 1) / (8u * unsigned(maxH));
    const uint64_t mcuRows = (uint64_t(height) + 8u * unsigned(maxV) - 1) / (8u * unsigned(maxV));
    uint64_t blocks = 0;
    for (int c = 0; c < std::min(components, 4); ++c)
        blocks += mcuColumns * unsigned(samplingH[c]) * mcuRows * unsigned(samplingV[c]);
    return blocks * 64 * 2;
}

bool ofReadJpegHeader(const ofReadAt& readAt, ofJpegHeader& out) {
    unsigned char bytes[2];
    if (!readAt(0, bytes, 2) || bytes[0] != 0xFF || bytes[1] != startOfImage) return false;
    ofJpegHeader header;
    uint64_t at = 2;
    for (int segment = 0; segment < maxSegments; ++segment) {
        // A marker: one or more 0xFF fill bytes, then its code.
        if (!readAt(at, bytes, 1) || bytes[0] != 0xFF) return false;
        unsigned char marker = 0xFF;
        while (marker == 0xFF) {
            if (!readAt(++at, &marker, 1)) return false;
        }
        ++at;
        if (standsAlone(marker)) continue;
        if (marker == startOfImage || marker == endOfImage || marker == startOfScan || marker == 0x00) return false;
        if (!readAt(at, bytes, 2)) return false;
        const unsigned length = bigEndian16(bytes);
        if (length < 2) return false;
        const uint64_t body = at + 2, bodyBytes = length - 2u;

        if (isFrameHeader(marker)) {
            // precision, height, width, component count, then three bytes a component
            unsigned char frame[6 + 3 * 4];
            if (bodyBytes < 6 || !readAt(body, frame, 6)) return false;
            header.height = int(bigEndian16(frame + 1));
            header.width = int(bigEndian16(frame + 3));
            header.components = frame[5];
            header.progressive = isProgressive(marker);
            if (header.width == 0 || header.height == 0 || header.components == 0) return false;
            if (header.components <= 4) {
                const size_t componentBytes = size_t(3 * header.components);
                if (bodyBytes < 6 + componentBytes || !readAt(body + 6, frame + 6, componentBytes)) return false;
                for (int c = 0; c < header.components; ++c) {
                    const int h = frame[6 + 3 * c + 1] >> 4, v = frame[6 + 3 * c + 1] & 15;
                    if (h < 1 || h > 4 || v < 1 || v > 4) return false;  // libjpeg refuses these
                    header.samplingH[c] = h;
                    header.samplingV[c] = v;
                    header.maxH = std::max(header.maxH, h);
                    header.maxV = std::max(header.maxV, v);
                }
            }
            out = header;
            return true;
        }
        if (marker == app1 && bodyBytes >= 6 && header.orientation == 1) {
            std::vector<unsigned char> exif(std::min<size_t>(bodyBytes, maxSegmentBytes));
            if (readAt(body, exif.data(), exif.size()) && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
                header.orientation = exifOrientation(exif.data() + 6, exif.size() - 6);
        }
        at = body + bodyBytes;
    }
    return false;
}
