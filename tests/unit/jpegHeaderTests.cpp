// Reading a JPEG's frame header and EXIF orientation ourselves: sizes,
// progressive frames and their coefficient bytes, the orientations that turn
// a picture sideways, and files that end or break before their frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostilePictures.h"
#include "ofJpegHeader.h"

namespace {

// Builds small JPEG files byte by byte in memory and checks what ofReadJpegHeader makes of them.
// The builders each return one segment as a string, so a test joins them in file order after the
// start marker and hands the result to readHeader, which serves it to the parser through a
// bounds-checked callback. One test runs a table of good and broken files; the other checks the
// two figures derived from a header, whether the picture turns sideways and how many coefficient
// bytes it needs.
std::string bytes(std::initializer_list<unsigned char> some) { return std::string(some.begin(), some.end()); }

// JPEG numbers have their high byte first: 640 is 0x0280 and gives 02 80. The casts keep the low
// 16 bits, so a value above 65535 would be cut.
std::string big16(unsigned v) { return bytes({static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}); }

// A frame header: `marker`, 8 bits, the size, and components with sampling
// factors (h << 4 | v).
std::string frame(unsigned char marker, int width, int height, std::initializer_list<unsigned char> sampling) {
    // The format puts the height before the width, the reverse of this function's parameters.
    std::string body = bytes({0x08}) + big16(unsigned(height)) + big16(unsigned(width)) +
                       bytes({static_cast<unsigned char>(sampling.size())});
    unsigned char id = 1;
    // Three bytes a component: an id counting from 1, the sampling factors, and quantisation table
    // 0. A first component of 0x22 gives 01 22 00.
    for (unsigned char s : sampling) body += bytes({id++, s, 0x00});
    // A segment's length counts its own two bytes but not the marker. Three components make a
    // 15-byte body, so the length is 17.
    return bytes({0xFF, marker}) + big16(unsigned(body.size()) + 2) + body;
}

// An APP1 "Exif" block whose IFD0 holds the orientation, in either byte order.
std::string exif(int orientation, bool bigEndian) {
    // A SHORT sits at the front of the entry's four-byte value field, so the orientation is that
    // field's second byte in big-endian order and its first in little-endian. The zeros after it
    // fill the field and end the chain of IFDs.
    std::string tiff = bigEndian ? bytes({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0,
                                          static_cast<unsigned char>(orientation), 0, 0, 0, 0, 0, 0})
                                 : bytes({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                          static_cast<unsigned char>(orientation), 0, 0, 0, 0, 0, 0, 0});
    // The explicit length of 6 keeps both zero bytes; without it the string would end at the first
    // one and the TIFF part would start too early.
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    return bytes({0xFF, 0xE1}) + big16(unsigned(body.size()) + 2) + body;
}

// The same with the orientation stored as a LONG (type 4) or an SLONG (9),
// big-endian.
std::string exifOfType(int orientation, unsigned char type) {
    // A four-byte type fills the whole value field, so here the orientation is the last of its
    // bytes. Passing type 5 gives an entry whose type is not an integer, which the table expects
    // to leave the orientation at 1.
    const std::string tiff = bytes({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, type, 0, 0, 0, 1, 0, 0, 0,
                                    static_cast<unsigned char>(orientation), 0, 0, 0, 0});
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    return bytes({0xFF, 0xE1}) + big16(unsigned(body.size()) + 2) + body;
}

const std::string start = bytes({0xFF, 0xD8});
// Length 5 is the two length bytes plus the three of text. A reader has to skip exactly that much
// to land on the next marker.
const std::string comment = bytes({0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!'});

bool readHeader(const std::string& file, ofJpegHeader& header) {
    return ofReadJpegHeader(
        [&](uint64_t offset, void* buffer, size_t count) {
            // The offset is tested first so that the subtraction cannot wrap below zero. A read
            // that would pass the end copies nothing and fails as a whole.
            if (offset > file.size() || count > file.size() - offset) return false;
            std::memcpy(buffer, file.data() + offset, count);
            return true;
        },
        header);
}

}  // namespace

TEST(JpegHeader, ReadsTheFrameAndTheOrientationOrRefusesTheFile) {
    const std::vector<unsigned char> crashingBytes = crashingJpeg();
    const std::string crashing(crashingBytes.begin(), crashingBytes.end());
    struct Case {
        const char* name;
        std::string file;
        // What readHeader should return. When it is false the columns after it are placeholders
        // that the loop does not compare.
        bool read;
        int width, height, components;
        bool progressive;
        int orientation;
    };
    // An orientation that is out of range or of the wrong type falls back to 1 and the file is
    // still read, whereas a fault in the markers, lengths or frame refuses it. Cutting the last
    // file to 12 bytes keeps the frame up to its component count and drops the components.
    const Case cases[] = {
        {"baseline colour", start + comment + frame(0xC0, 640, 480, {0x22, 0x11, 0x11}), true, 640, 480, 3, false, 1},
        {"grey, fill bytes before the marker", start + bytes({0xFF, 0xFF}) + frame(0xC1, 7, 9, {0x11}), true, 7, 9, 1,
         false, 1},
        {"progressive", start + frame(0xC2, 64250, 64250, {0x11, 0x11, 0x11}), true, 64250, 64250, 3, true, 1},
        {"lossless arithmetic progressive", start + frame(0xCE, 10, 10, {0x11}), true, 10, 10, 1, true, 1},
        {"EXIF, big-endian, turned", start + exif(6, true) + frame(0xC0, 40, 30, {0x11, 0x11, 0x11}), true, 40, 30, 3,
         false, 6},
        {"EXIF, little-endian, mirrored", start + exif(2, false) + frame(0xC0, 40, 30, {0x11}), true, 40, 30, 1, false,
         2},
        {"EXIF orientation out of range", start + exif(9, false) + frame(0xC0, 40, 30, {0x11}), true, 40, 30, 1, false,
         1},
        {"EXIF orientation as a LONG", start + exifOfType(6, 4) + frame(0xC0, 40, 30, {0x11}), true, 40, 30, 1, false, 6},
        {"EXIF orientation as an SLONG", start + exifOfType(8, 9) + frame(0xC0, 40, 30, {0x11}), true, 40, 30, 1, false,
         8},
        {"EXIF orientation as a RATIONAL", start + exifOfType(6, 5) + frame(0xC0, 40, 30, {0x11}), true, 40, 30, 1,
         false, 1},
        {"the damaged EXIF block that crashes FreeImage", crashing, true, 8, 8, 1, false, 1},
        {"no start of image", frame(0xC0, 8, 8, {0x11}), false, 0, 0, 0, false, 1},
        {"height left to a DNL marker", start + frame(0xC0, 8, 0, {0x11}), false, 0, 0, 0, false, 1},
        {"a scan before any frame", start + bytes({0xFF, 0xDA, 0x00, 0x02}), false, 0, 0, 0, false, 1},
        {"ends in a segment", start + bytes({0xFF, 0xFE, 0x01, 0x00, 'x'}), false, 0, 0, 0, false, 1},
        {"a segment length under 2", start + bytes({0xFF, 0xFE, 0x00, 0x01}) + frame(0xC0, 8, 8, {0x11}), false, 0, 0,
         0, false, 1},
        {"junk where a marker belongs", start + bytes({0x12, 0x34}) + frame(0xC0, 8, 8, {0x11}), false, 0, 0, 0,
         false, 1},
        {"a sampling factor of 0", start + frame(0xC0, 8, 8, {0x01}), false, 0, 0, 0, false, 1},
        {"the frame cut short", (start + frame(0xC0, 8, 8, {0x11, 0x11, 0x11})).substr(0, 12), false, 0, 0, 0, false,
         1},
    };
    for (const Case& c : cases) {
        // A new header for each file, so no value left by the file before can satisfy a check.
        ofJpegHeader header;
        ASSERT_EQ(readHeader(c.file, header), c.read) << c.name;
        if (!c.read) continue;
        EXPECT_EQ(header.width, c.width) << c.name;
        EXPECT_EQ(header.height, c.height) << c.name;
        EXPECT_EQ(header.components, c.components) << c.name;
        EXPECT_EQ(header.progressive, c.progressive) << c.name;
        EXPECT_EQ(header.orientation, c.orientation) << c.name;
    }
}

TEST(JpegHeader, SidewaysOrientationsAndCoefficientBytes) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        ofJpegHeader header;
        header.orientation = orientation;
        EXPECT_EQ(header.turnsSideways(), orientation >= 5) << orientation;
    }
    // 4:2:0 over 17 x 17: 2 x 2 MCUs of 16 x 16; luma 4 x 4 blocks, each
    // chroma 2 x 2; 64 coefficients of 2 bytes a block.
    ofJpegHeader header;
    ASSERT_TRUE(readHeader(start + frame(0xC2, 17, 17, {0x22, 0x11, 0x11}), header));
    EXPECT_EQ(header.coefficientBytes(), uint64_t(16 + 4 + 4) * 128);
    // The same header object is read into again, so this also shows that the progressive frame's
    // figures do not linger.
    ASSERT_TRUE(readHeader(start + frame(0xC0, 17, 17, {0x22, 0x11, 0x11}), header));
    EXPECT_EQ(header.coefficientBytes(), 0u) << "a baseline frame keeps no coefficients";
}
