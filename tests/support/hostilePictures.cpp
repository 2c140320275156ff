// Hostile JPEG files, marker by marker.
#include "hostilePictures.h"

#include <cstddef>
#include <initializer_list>

namespace {

struct jpegWriter {
    std::vector<unsigned char> bytes;
    void put(std::initializer_list<unsigned char> some) { bytes.insert(bytes.end(), some); }
    void repeat(unsigned char byte, int count) { bytes.insert(bytes.end(), std::size_t(count), byte); }
    void bigEndian16(unsigned value) { put({static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)}); }
    /// A marker and the length of a segment of `bodyBytes`.
    void segment(unsigned char marker, unsigned bodyBytes) {
        put({0xFF, marker});
        bigEndian16(bodyBytes + 2);
    }
    /// Quantisation table 0, all ones.
    void quantisationTable() {
        segment(0xDB, 1 + 64);
        put({0x00});
        repeat(0x01, 64);
    }
    /// A frame header: 8 bits, `components` of 1 x 1 sampling on table 0.
    void frame(unsigned char marker, int width, int height, int components) {
        segment(marker, 6 + 3 * unsigned(components));
        put({0x08});
        bigEndian16(unsigned(height) & 0xFFFF);
        bigEndian16(unsigned(width) & 0xFFFF);
        put({static_cast<unsigned char>(components)});
        for (int c = 1; c <= components; ++c) put({static_cast<unsigned char>(c), 0x11, 0x00});
    }
    /// A Huffman table of class `kind` (0 DC, 1 AC) with one 1-bit code for
    /// symbol 0.
    void oneCodeTable(unsigned char kind) {
        put({static_cast<unsigned char>(kind << 4), 0x01});
        repeat(0x00, 15);
        put({0x00});
    }
};

}  // namespace

std::vector<unsigned char> crashingJpeg() {
    jpegWriter jpeg;
    jpeg.put({0xFF, 0xD8});
    // APP1 "Exif": a little-endian TIFF header, IFD0 right after it, its
    // entry count 0xFFFF, and the segment ends there.
    jpeg.segment(0xE1, 6 + 8 + 2);
    jpeg.put({'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF});
    jpeg.quantisationTable();
    jpeg.frame(0xC0, 8, 8, 1);
    jpeg.segment(0xC4, 2 * (1 + 16 + 1));
    jpeg.oneCodeTable(0);
    jpeg.oneCodeTable(1);
    jpeg.segment(0xDA, 1 + 2 + 3);
    jpeg.put({0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    jpeg.put({0x3F});  // DC difference 0, end of block, padding
    jpeg.put({0xFF, 0xD9});
    return jpeg.bytes;
}

std::vector<unsigned char> progressiveBombJpeg(int width, int height) {
    jpegWriter jpeg;
    jpeg.put({0xFF, 0xD8});
    jpeg.quantisationTable();
    jpeg.frame(0xC2, width, height, 3);
    jpeg.segment(0xC4, 1 + 16 + 1);
    jpeg.oneCodeTable(0);
    // The first DC scan of all three components, and a few bytes of it.
    jpeg.segment(0xDA, 1 + 3 * 2 + 3);
    jpeg.put({0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00});
    jpeg.repeat(0x00, 8);
    jpeg.put({0xFF, 0xD9});
    return jpeg.bytes;
}

std::string jpegWithOrientation(const std::string& jpeg, int orientation) {
    const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,  // APP1, length 34
                                  'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,      // big-endian TIFF, IFD0 at 8
                                  0x00, 0x01,                                        // one entry
                                  0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,    // orientation, SHORT, 1
                                  0x00, static_cast<unsigned char>(orientation), 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00};  // no next IFD
    return jpeg.substr(0, 2) + std::string(reinterpret_cast<const char*>(exif), sizeof exif) + jpeg.substr(2);
}
