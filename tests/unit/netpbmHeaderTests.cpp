// PBM, PGM and PPM headers are read by the decoder before FreeImage's reader
// sees the file: a header number longer than any picture needs is refused,
// as is a sample above the file's largest value (which would wrap around);
// sound files of every kind (comments and odd whitespace among them) still
// decode.
#include <gtest/gtest.h>

#include <string>

#include "ofImageFormats.h"
#include "tempFolder.h"

namespace {

struct netpbmCase {
    const char* what;
    std::string bytes;
    bool decodes;
    int width, height, channels;
};

TEST(NetpbmHeader, LongNumbersAndSamplesAboveTheLargestValueAreRefusedBeforeTheReaderSeesThem) {
    const netpbmCase cases[] = {
        // The 37-byte file that crashes FreeImage's reader.
        {"P4 with a 32-digit width", "P4\n12345678901234567890123456789012 1\n", false, 0, 0, 0},
        {"P5 with a 6-digit height", "P5 2 100000 255\n", false, 0, 0, 0},
        {"P6 with a 6-digit maximum value", std::string("P6 1 1 000255\n") + "abc", false, 0, 0, 0},
        {"P2 with a maximum value over 65535", "P2 1 1 65536\n7\n", false, 0, 0, 0},
        {"P4, 2 x 2, a comment and tabs", std::string("P4\t# made by hand\n2\t2\n") + "\x80\x40", true, 2, 2, 1},
        {"P5, 3 x 1, five-digit padded width", std::string("P5 00003 1 255\n") + "\x10\x20\x30", true, 3, 1, 1},
        {"P3, 1 x 1", "P3\n1 1\n255\n10 20 30\n", true, 1, 1, 3},
        // Samples above the largest value would wrap around (816 of 255 as 48).
        {"P3 with a sample above its 255", "P3\n1 1\n255\n10 816 30\n", false, 0, 0, 0},
        {"P2 with its largest value, 1000", "P2 2 1 1000\n0 1000\n", true, 2, 1, 1},
        {"P2 with a sample above its 1000", "P2 2 1 1000\n0 1001", false, 0, 0, 0},
        {"P5 of 100 with a byte of 101", std::string("P5 2 1 100\n") + "\x64\x65", false, 0, 0, 0},
        {"P5 of 100 within it", std::string("P5 2 1 100\n") + std::string("\x00\x64", 2), true, 2, 1, 1},
        {"P6 of 1000, 16-bit, a sample of 1001", std::string("P6 1 1 1000\n") + std::string("\x03\xE8\x00\x00\x03\xE9", 6),
         false, 0, 0, 0},
        {"P6 of 1000, 16-bit, within it", std::string("P6 1 1 1000\n") + std::string("\x03\xE8\x00\x00\x01\x00", 6),
         true, 1, 1, 3},
    };
    TempFolder folder;
    for (const netpbmCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path("picture.pnm");
        ASSERT_TRUE(writeFile(path, c.bytes));
        ofDecodedImage image;
        ASSERT_EQ(ofDecodeImage(path, 16384, image), c.decodes);
        if (!c.decodes) continue;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.channels, c.channels);
    }
}

}  // namespace
