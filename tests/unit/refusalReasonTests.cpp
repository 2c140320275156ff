// Every refusal says why: the reason the decoder process (or the program's
// own side, for what never reaches the decoder) gives for each kind of
// picture that does not load, checked for its words.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "ofImageDecoder.h"
#include "pictureFiles.h"
#include "pictureWriters.h"
#include "pngChunks.h"
#include "tempFolder.h"

namespace {

// A PNG of w x h RGB `pixels`, or with none but its header (an empty IDAT).
std::string pngFile(const TempFolder& folder, uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels) {
    const std::string path = folder.path("written.png");
    // With no pixels the chunks are put together by hand, so the header can claim any size at the
    // cost of a few dozen bytes; 60000 x 60000 needs no picture of that size in memory.
    if (pixels.empty()) {
        std::string ihdr, png("\x89PNG\r\n\x1a\n", 8);
        putBigEndian(ihdr, w, 4);
        putBigEndian(ihdr, h, 4);
        // The length is given because the string holds zero bytes: built from the pointer alone it
        // would end after two. With the two sides this makes the 13 bytes an IHDR must have.
        ihdr += std::string("\x08\x02\x00\x00\x00", 5);
        putChunk(png, "IHDR", ihdr);
        putChunk(png, "IDAT", "");
        putChunk(png, "IEND", "");
        return png;
    }
    // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and so does
    // not compile in a function that returns a string.
    EXPECT_TRUE(writeImageFile(path, pixels, int(w), int(h), 3));
    return readFile(path);
}

std::vector<uint8_t> gradient(int w, int h) {
    std::vector<uint8_t> pixels;
    // The cast keeps the low eight bits, so the ramp starts over: sample 56 is 2072 >> 3 = 259,
    // stored as 3.
    for (int i = 0; i < w * h * 3; ++i) pixels.push_back(uint8_t((i * 37) >> 3));
    return pixels;
}

TEST(RefusalReason, EachKindOfRefusalSaysWhyInItsOwnWords) {
    TempFolder folder;
    const std::string photo = pngFile(folder, 400, 300, gradient(400, 300));
    ASSERT_TRUE(writeImageFile(folder.path("photo.jpg"), gradient(400, 300), 400, 300, 3));
    const std::string jpeg = readFile(folder.path("photo.jpg"));
    // Clear code 4, then code 7 where the table ends at 5 (3-bit codes).
    const std::string brokenCodes =
        gifFile(2, 2, {{1, 2, 3, 255}}, -1, {GifImage{0, 0, 2, 2, {}, false, 0, 0, {}, 2, std::string("\x02\x01\x3C\0", 4)}});
    // Colour-mapped (type 1), no map: its first bytes are 00 00 01 00, and
    // the map's length (unused) makes a count of icons (0x2000) of them.
    std::string noMapTga = colourMappedTga(4, 4, {}, 0, false, std::vector<uint8_t>(16, 0));
    noMapTga[1] = 0;
    noMapTga[5] = 0x20;
    struct refusalCase {
        const char* what;
        std::string name;
        std::string bytes;  // the file's content; none written when the name is a folder or missing
        int maxSide;
        std::vector<std::string> words;
        ofRefusalKind kind;
    };
    using kind = ofRefusalKind;
    const refusalCase cases[] = {
        {"a missing file", "missing.png", "", 16384, {"cannot be read", "No such file"}, kind::cannotBeRead},
        {"a folder", "folder.png/", "", 16384, {"a folder"}, kind::cannotBeRead},
        {"an empty file", "empty.png", "", 16384, {"not a picture the viewer reads", "empty"}, kind::notAPicture},
        {"a PDF named as a PNG", "paper.png", "%PDF-1.7\n1 0 obj\n", 16384, {"not a picture", "a PDF document"},
         kind::notAPicture},
        {"a HEIC picture", "phone.heic", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), 16384,
         {"not a picture", "a HEIC picture"}, kind::notAPicture},
        {"a text file", "notes.jpg", "shopping: eggs, milk\n", 16384, {"not a picture", "a text file"}, kind::notAPicture},
        {"a PNG cut short", "cut.png", photo.substr(0, photo.size() / 2), 16384, {"damaged", "ends early"}, kind::damaged},
        {"a baseline JPEG cut short", "cut.jpg", jpeg.substr(0, jpeg.size() / 3), 16384,
         {"damaged", "JPEG data is broken or ends early"}, kind::damaged},
        {"a header past the memory limit", "huge.png", pngFile(folder, 60000, 60000, {}), 65535,
         {"too large for memory", "60000 x 60000 pixels", "the limit is 1024 MB"}, kind::tooLargeForMemory},
        {"a side past the most that is decoded", "wide.png", photo, 256,
         {"too large: 400 x 300 pixels, a side over 256 (the most that is decoded)"},
         kind::tooLarge},
        {"a PBM header number of 32 digits", "crash.pbm", "P4\n12345678901234567890123456789012 1\n", 16384,
         {"damaged", "more than five digits"}, kind::damaged},
        {"a GIF of a code not yet in the table", "codes.gif", brokenCodes, 16384,
         {"damaged", "its image data breaks at byte " + std::to_string(brokenCodes.size() - 3), "not yet in the table"},
         kind::damaged},
        {"a colour-mapped TGA without a colour map, starting as an icon does", "nomap.tga", noMapTga, 16384,
         {"damaged", "colour-mapped but has no colour map"}, kind::damaged},
        {"a TIFF of 32-bit signed RGB samples", "signed.tif", tiffFile(2, 1, 3, 32, 2, false, std::string(24, '\x10')),
         16384, {"not supported: a TIFF of 32-bit signed integer samples, 3 a pixel, RGB"}, kind::notSupported},
        {"a TIFF of 16-bit floating-point samples", "half.tif", tiffFile(2, 1, 1, 16, 3, false, std::string(4, '\x10')),
         16384, {"not supported: a TIFF of 16-bit floating-point samples, 1 a pixel, grey"}, kind::notSupported},
        {"a GIF screen 65535 wide", "wide.gif", gifFile(65535, 1, {{1, 2, 3, 255}}, -1, {GifImage{0, 0, 1, 1, {0}, false, 0, 0, {}, 8, {}}}),
         16384, {"too large: 65535 x 1 pixels, a side over 16384"}, kind::tooLarge},
    };
    ofImageDecoder decoder;
    for (const refusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder.path(c.name);
        if (path.back() == '/') {
            path.pop_back();
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else if (c.name != "missing.png") {
            ASSERT_TRUE(writeFile(path, c.bytes));
        }
        ofDecodedPicture picture;
        const ofPictureResult refused = decoder.decode(path, c.maxSide, ofMaxDecodedBytes, picture);
        ASSERT_FALSE(refused);
        for (const std::string& word : c.words) EXPECT_NE(refused.text().find(word), std::string::npos) << refused.text();
        // The kind travels beside the words, from the decoder process too.
        EXPECT_EQ(int(refused.kind()), int(c.kind)) << refused.text();
        if (c.name == "nomap.tga") {
            EXPECT_EQ(refused.text().find("icon"), std::string::npos) << refused.text();
        }
    }
    // And a picture that loads has no reason.
    ofDecodedPicture picture;
    ASSERT_TRUE(writeFile(folder.path("good.png"), photo));
    const ofPictureResult loaded = decoder.decode(folder.path("good.png"), 16384, ofMaxDecodedBytes, picture);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(loaded.text(), "");
}

TEST(RefusalReason, ADecoderThatCannotBeStartedIsNamedWithItsPath) {
    TempFolder folder;
    ASSERT_TRUE(writeImageFile(folder.path("good.png"), gradient(8, 8), 8, 8, 3));
    ofDecodedPicture picture;
    ofImageDecoder absent("/nonexistent/quorvane-decoder");
    const ofPictureResult notStarted = absent.decode(folder.path("good.png"), 16384, ofMaxDecodedBytes, picture);
    ASSERT_FALSE(notStarted);
    EXPECT_EQ(notStarted.text(), "the picture decoder could not be started: /nonexistent/quorvane-decoder");
    EXPECT_EQ(int(notStarted.kind()), int(ofRefusalKind::decoderUnavailable));
    ofImageDecoder none("");
    const ofPictureResult missing = none.decode(folder.path("good.png"), 16384, ofMaxDecodedBytes, picture);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.text().find("the picture decoder is missing: looked for /"), std::string::npos) << missing.text();
    EXPECT_NE(missing.text().find("/quorvane-decoder"), std::string::npos) << missing.text();
    EXPECT_EQ(int(missing.kind()), int(ofRefusalKind::decoderUnavailable));
}

}  // namespace
