// The picture forms FreeImage alone refuses or shows unlike other viewers,
// through the viewer's decoder (ofDecodeImage): BMP with version 4 and 5
// headers, GIFs whose first image does not fill its logical screen,
// grey-and-alpha TGA, and run-length TGA whose last packet runs past the
// picture. Each file is compared pixel for pixel with what ImageMagick
// decodes, or, where ImageMagick reads the form wrongly, with the pixels it
// was written from.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decodedPixels.h"
#include "magickReference.h"
#include "ofImageFormats.h"
#include "pictureFiles.h"
#include "pictureWriters.h"
#include "tempFolder.h"

namespace {

// 23 x 17 pixels of gradients in every channel, alpha included.
void gradientPixels(std::vector<uint8_t>& rgba) {
    // No value wraps at this size: red ends at 242, green at 240, blue falls to 81, and alpha runs
    // from 40 to 238, so every pixel is partly transparent and a dropped alpha shows. The odd
    // width also makes 24-bit BMP rows 69 bytes long, which the format pads to 72.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 11), uint8_t(y * 15), uint8_t(255 - x * 5 - y * 4), uint8_t(40 + x * 9)});
}

// Reads the size of the info header, which follows the 14-byte file header and tells the BMP
// versions apart: 108 for version 4, 124 for version 5. Only the low two of its four little-endian
// bytes are read, enough for these sizes.
uint32_t bmpInfoSize(const std::string& path) {
    const std::string bytes = readFile(path);
    // A file too short to hold the size field gives 0, which matches none of the sizes the cases
    // expect.
    if (bytes.size() < 18) return 0;
    // The casts to uint8_t come first because char may be signed: a byte of 0x80 or more would
    // otherwise widen to a negative number and set all the high bits.
    return uint32_t(uint8_t(bytes[14])) | uint32_t(uint8_t(bytes[15])) << 8;
}

// Each channel takes a different value for every index (red and blue wrap past 255 without
// repeating), so a wrong index always gives a wrong colour. Index 40 is red 280 - 256 = 24, green
// 215, blue 140.
std::vector<Rgba> gifPalette() {
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 20), 255});
    return palette;
}

GifImage gifImage(int left, int top, int w, int h, int firstIndex, bool interlaced = false) {
    GifImage image{left, top, w, h, {}, interlaced, 0, 0, {}, 8, {}};
    for (int i = 0; i < w * h; ++i) image.indices.push_back(uint8_t(firstIndex + (i * 5) % 40));
    return image;
}

// A grey-and-alpha picture of 19 x 13 with runs (for the run-length form)
// and single pixels, transparent ones among them.
std::vector<uint8_t> greyAlphaPixels() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x) {
            // Every third row is one run of 19 equal pixels; the others start with a run of 6 and
            // go on with 13 differing ones. Both the first and the last row are full runs, so the
            // picture ends in a run whichever of them is stored last.
            const bool run = y % 3 == 0 || x < 6;
            pixels.push_back(uint8_t(run ? 90 + y : (x * 13 + y * 7) & 0xFF));
            // Outside the runs alpha jumps about: 174 at x = 6, 5 at x = 9 (261 - 256), 237 at x =
            // 17. A decoder that ignores alpha or swaps it with grey cannot pass.
            pixels.push_back(uint8_t(run ? 255 : (x * 29) & 0xFF));
        }
    return pixels;
}

// Expands pairs of grey and alpha, rows top down, to the RGBA the decoder should give. The vector
// must hold w * h pairs; the size is not checked against w and h.
RgbaPixels fromGreyAlpha(int w, int h, const std::vector<uint8_t>& greyAlpha) {
    RgbaPixels out{w, h, {}};
    for (size_t i = 0; i + 1 < greyAlpha.size(); i += 2)
        out.rgba.insert(out.rgba.end(), {greyAlpha[i], greyAlpha[i], greyAlpha[i], greyAlpha[i + 1]});
    return out;
}

// A 2 x 2 GIF whose data is a clear code, then code 7 where the table ends
// at 5 (minimum code size 2: clear 4, end 5, 3-bit codes).
std::string brokenCodesGif() {
    GifImage image{0, 0, 2, 2, {}, false, 0, 0, {}, 2, std::string("\x02\x01\x3C\0", 4)};
    return gifFile(2, 2, gifPalette(), -1, {image});
}

// Where the code size byte of a gifFile's first image lies: past the
// screen, its table, the control block and the image descriptor.
constexpr size_t gifCodeSizeAt = 13 + 768 + 8 + 10;

}  // namespace

// GoogleTest builds a new fixture for each test, so no test sees another's files. A failed
// assertion in SetUp keeps the test body from running.
class PictureReaders : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> rgba;
        gradientPixels(rgba);
        ASSERT_TRUE(writeImageFile(folder.path("source.png"), rgba, 23, 17, 4));
        ASSERT_TRUE(magickConvert({"-version"})) << "ImageMagick's convert is needed";
    }
    TempFolder folder;
};

TEST_F(PictureReaders, EachFormShowsAsImageMagickDecodesIt) {
    const std::string source = folder.path("source.png");
    auto convert = [&](std::vector<std::string> options, uint32_t infoSize) {
        return [=](const std::string& path) {
            std::vector<std::string> arguments = {source};
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.push_back("BMP:" + path);
            return magickConvert(arguments) && bmpInfoSize(path) == infoSize;
        };
    };
    auto bytes = [](std::function<std::string()> make) {
        return [=](const std::string& path) { return writeFile(path, make()); };
    };
    const std::vector<Rgba> palette = gifPalette();
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::string& path)> write;
        int channels;
        RgbaPixels reference = {};  // when ImageMagick cannot read the file
    };
    const Case cases[] = {
        {"BMP, version 5, 24-bit (convert's default)", "v5rgb.bmp", convert({"-alpha", "off", "-type", "TrueColor"}, 124), 3},
        {"BMP, version 5, 32-bit bit fields with alpha", "v5rgba.bmp", convert({}, 124), 4},
        {"BMP, version 4, 24-bit grey", "v4grey.bmp", convert({"-alpha", "off", "-type", "Grayscale"}, 108), 3},
        {"BMP, version 5, 16-bit 5-6-5 bit fields", "v5rgb565.bmp",
         convert({"-alpha", "off", "-define", "bmp:subtype=RGB565"}, 124), 3},
        {"BMP, version 5, 8-bit palette, run-length", "v5rle8.bmp",
         convert({"-alpha", "off", "-colors", "24", "-type", "Palette", "-compress", "RLE"}, 124), 3},
        {"BMP, version 5, 8-bit palette", "v5palette.bmp", convert({"-alpha", "off", "-colors", "24", "-type", "Palette", "-compress", "None"}, 124), 3},
        {"BMP, version 4, 1-bit", "v4bw.bmp", convert({"-alpha", "off", "-monochrome"}, 108), 3},
        {"GIF, 16 x 16 at +8+8 on a 32 x 32 screen, transparent index", "offset.gif",
         bytes([&] { return gifFile(32, 32, palette, 3, {gifImage(8, 8, 16, 16, 0)}); }), 4},
        {"GIF, 10 x 6 at +5+3 on a 24 x 20 screen, opaque", "offsetOpaque.gif",
         bytes([&] { return gifFile(24, 20, palette, -1, {gifImage(5, 3, 10, 6, 50)}); }), 4},
        {"GIF, interlaced 9 x 21 at +0+4 on a 9 x 30 screen", "interlaced.gif",
         bytes([&] { return gifFile(9, 30, palette, -1, {gifImage(0, 4, 9, 21, 100, true)}); }), 4},
        {"GIF, several small images on the screen, the first with a delay: the first shows", "several.gif",
         bytes([&] {
             GifImage first = gifImage(2, 3, 8, 8, 0);
             first.delay = 10;
             return gifFile(40, 30, palette, 7, {first, gifImage(20, 10, 8, 8, 60), gifImage(30, 20, 10, 10, 90)});
         }),
         4},
        // ImageMagick refuses it; browsers show the screen, transparent.
        {"GIF, a zero-size first image with a delay on a 12 x 8 screen", "empty.gif",
         bytes([&] {
             GifImage empty = gifImage(3, 3, 0, 0, 0);
             empty.delay = 10;
             return gifFile(12, 8, palette, -1, {empty, gifImage(0, 0, 12, 8, 10)});
         }),
         4, RgbaPixels{12, 8, std::vector<uint8_t>(12 * 8 * 4, 0)}},
        {"GIF, offset, written by convert", "magick.gif",
         [&](const std::string& path) { return magickConvert({source, "-page", "40x30+9+6", path}); }, 4},
        // ImageMagick reads these fine; the run of the last packet is longer than the picture.
        {"TGA, 8-bit grey, run-length, last packet past the picture", "greyOvershoot.tga",
         bytes([] {
             std::string tga(18, '\0');
             tga[2] = 11, tga[12] = 5, tga[14] = 3, tga[16] = 8, tga[17] = 0x20;
             return tga + std::string{char(0x89), char(70)} + std::string{char(0x06), 1, 2, 3, 4, 5, 6, 7} +
                    std::string(26, '\0');  // 10 + 7 pixels for 15; a footer-sized tail
         }),
         1},
        {"TGA, 24-bit, run-length, last packet past the picture", "rgbOvershoot.tga",
         bytes([] {
             std::string tga(18, '\0');
             tga[2] = 10, tga[12] = 4, tga[14] = 2, tga[16] = 24;
             return tga + std::string{char(0x82), 10, 20, 30, char(0x86), 40, 50, 60};  // 3 + 7 pixels for 8
         }),
         3},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path(c.file);
        ASSERT_TRUE(c.write(path)) << c.name << ": not written";
        const RgbaPixels want = c.reference.width > 0 ? c.reference : magickDecode(path);
        ASSERT_GT(want.width, 0) << c.name << ": ImageMagick cannot read it";
        int channels = 0;
        const RgbaPixels got = decodedHere(path, &channels);
        EXPECT_EQ(got.width, want.width) << c.name;
        EXPECT_EQ(got.height, want.height) << c.name;
        EXPECT_EQ(channels, c.channels) << c.name;
        std::string where;
        const int difference = alphaWeightedDifference(got, want, &where);
        EXPECT_TRUE(difference >= 0 && difference <= 2) << c.name << ": differs by " << difference << " at " << where;
    }
}

// A GIF's first frame: every image block up to the first with a delay,
// composed on the screen in order, each disposed of as its control block
// says before the next; cut at the screen's edge; transparent where nothing
// drew. Rows of 4 or fewer pixels, worked out by hand.
TEST_F(PictureReaders, AGifsFirstFrameIsComposedOfItsBlocksUpToTheFirstDelay) {
    const Rgba T{0, 0, 0, 0}, K{10, 10, 10, 255}, R{200, 0, 0, 255}, G{0, 200, 0, 255}, B{0, 0, 200, 255},
        Y{255, 255, 0, 255};
    const std::vector<Rgba> global = {K, R, G, B, Y};
    const std::vector<Rgba> local = {K, {1, 2, 3, 255}, {4, 5, 6, 255}};
    auto block = [](int left, int width, std::vector<uint8_t> indices, int delay = 0, int disposal = 0) {
        GifImage image{left, 0, width, width > 0 ? 1 : 0, std::move(indices), false, delay, disposal, {}, 8, {}};
        return image;
    };
    GifImage withLocal = block(2, 2, {1, 2});
    withLocal.localPalette = local;
    // An image descriptor, its code size, and no data at all.
    std::string noData = gifFile(2, 1, global, -1, {});
    noData.pop_back();  // the trailer
    noData += std::string(",\0\0\0\0\x02\0\x01\0\0\x02\0;", 13);
    // An image descriptor of no size, the trailer right after it.
    std::string noSizeNoData = gifFile(3, 1, global, -1, {});
    noSizeNoData.pop_back();
    noSizeNoData += std::string(",\0\0\0\0\0\0\0\0\0;", 11);
    // One of no size that announces a table of its own the file ends before.
    std::string noSizeNoTable = gifFile(3, 1, global, -1, {});
    noSizeNoTable.pop_back();
    noSizeNoTable += std::string(",\0\0\0\0\0\0\0\0\x80;", 11);
    GifImage wideCodes = block(0, 4, {1, 2, 3, 4});
    wideCodes.minimumCodeSize = 11;
    struct gifCase {
        const char* what;
        std::string file;
        std::vector<Rgba> row;
    };
    const gifCase cases[] = {
        {"two blocks with no delay compose", gifFile(4, 1, global, -1, {block(0, 2, {1, 2}), block(2, 2, {3, 4})}),
         {R, G, B, Y}},
        {"a delay ends the frame", gifFile(4, 1, global, -1, {block(0, 2, {1, 2}, 5), block(2, 2, {3, 4})}),
         {R, G, T, T}},
        {"blocks before the first delay compose, those after do not",
         gifFile(4, 1, global, -1, {block(0, 2, {1, 2}, 0, 1), block(2, 2, {3, 4}, 7), block(0, 4, {4, 4, 4, 4})}),
         {R, G, B, Y}},
        {"a block's own palette", gifFile(4, 1, global, -1, {block(0, 2, {1, 2}), withLocal}),
         {R, G, local[1], local[2]}},
        {"an image reaching past the screen is cut at its edge", gifFile(2, 1, global, -1, {block(0, 4, {1, 2, 3, 4})}),
         {R, G}},
        {"an image placed partly past the screen", gifFile(2, 1, global, -1, {block(1, 3, {1, 2, 3})}), {T, R}},
        {"disposal to the background before the first delay",
         gifFile(4, 1, global, -1, {block(0, 2, {1, 2}, 0, 2), block(2, 2, {3, 4})}), {T, T, B, Y}},
        {"disposal to what was there before the first delay",
         gifFile(4, 1, global, -1, {block(0, 4, {1, 1, 1, 1}), block(0, 2, {2, 2}, 0, 3), block(3, 1, {4})}),
         {R, R, R, Y}},
        {"the transparency index draws nothing", gifFile(4, 1, global, 2, {block(0, 4, {1, 2, 3, 2})}), {R, T, B, T}},
        {"an index past the palette is black", gifFile(2, 1, {K, R}, -1, {block(0, 2, {1, 200})}),
         {R, {0, 0, 0, 255}}},
        {"a zero-size image leaves the screen transparent", gifFile(3, 1, global, -1, {block(1, 0, {})}), {T, T, T}},
        {"an image without data leaves the screen transparent", noData, {T, T}},
        {"a zero-size image without data leaves the screen transparent", noSizeNoData, {T, T, T}},
        {"a zero-size image whose own table the file lacks", noSizeNoTable, {T, T, T}},
        {"a looping animation shows its first block only",
         gifFile(4, 1, global, -1, {block(0, 2, {1, 2}), block(2, 2, {3, 4})}, true), {R, G, T, T}},
        {"a looping animation's first block shows even with a delay after it",
         gifFile(4, 1, global, -1, {block(0, 4, {1, 1, 1, 1}), block(0, 2, {2, 2}, 9)}, true), {R, R, R, R}},
        {"codes of a minimum size of 11", gifFile(4, 1, global, -1, {wideCodes}), {R, G, B, Y}},
    };
    for (const gifCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path("frame.gif");
        ASSERT_TRUE(writeFile(path, c.file));
        int channels = 0;
        const RgbaPixels got = decodedHere(path, &channels);
        ASSERT_EQ(got.width, int(c.row.size()));
        ASSERT_EQ(got.height, 1);
        for (size_t x = 0; x < c.row.size(); ++x) {
            const uint8_t* p = got.at(int(x), 0);
            const Rgba& want = c.row[x];
            if (want.a == 0) {
                EXPECT_EQ(p[3], 0) << "pixel " << x << " is not transparent";
                continue;
            }
            EXPECT_EQ(Rgba({p[0], p[1], p[2], p[3]}), want) << "pixel " << x;
            EXPECT_EQ(p[3], 255) << "pixel " << x << " is not opaque";
        }
    }
}

// ImageMagick 6 takes 16-bit grey TGA pixels for 5-5-5 colour; the reference
// is the picture they were written from.
TEST_F(PictureReaders, GreyAndAlphaTgaShowsInEveryCornerOrderPlainAndRunLength) {
    const std::vector<uint8_t> pixels = greyAlphaPixels();
    const RgbaPixels want = fromGreyAlpha(19, 13, pixels);
    struct Case {
        const char* name;
        bool runLength, rightToLeft, topDown;
        int overshoot;
    };
    const Case cases[] = {
        {"type 3, bottom left", false, false, false, 0},  {"type 3, bottom right", false, true, false, 0},
        {"type 3, top left", false, false, true, 0},      {"type 3, top right", false, true, true, 0},
        {"type 11, bottom left", true, false, false, 0},  {"type 11, bottom right", true, true, false, 0},
        {"type 11, top left", true, false, true, 0},      {"type 11, top right", true, true, true, 0},
        {"type 11, last packet past the picture", true, false, true, 9},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path("greyAlpha.tga");
        ASSERT_TRUE(writeFile(path, greyAlphaTga(19, 13, pixels, c.runLength, c.rightToLeft, c.topDown, c.overshoot)));
        int channels = 0;
        const RgbaPixels got = decodedHere(path, &channels);
        EXPECT_EQ(channels, 4) << c.name;
        std::string where;
        EXPECT_EQ(alphaWeightedDifference(got, want, &where), 0) << c.name << " at " << where;
    }
}

// What still fails: damage in each of the new forms, and a run-length
// stream that ends before the picture's last pixel.
TEST_F(PictureReaders, DamagedFilesOfTheNewFormsAreRefused) {
    const std::string source = folder.path("source.png");
    ASSERT_TRUE(magickConvert({source, folder.path("whole.bmp")}));
    ASSERT_TRUE(magickConvert({source, "-alpha", "off", "-colors", "24", "-type", "Palette", "-compress", "RLE",
                               folder.path("rle.bmp")}));
    const std::string bmp = readFile(folder.path("whole.bmp")), rle = readFile(folder.path("rle.bmp"));
    const std::string gif = gifFile(32, 32, gifPalette(), -1, {gifImage(8, 8, 16, 16, 0)});
    const std::string emptyGif = gifFile(12, 8, gifPalette(), -1, {gifImage(3, 3, 0, 0, 0)});
    const std::vector<uint8_t> pixels = greyAlphaPixels();
    const std::string tga = greyAlphaTga(19, 13, pixels, false, false, false);
    const std::string tgaRle = greyAlphaTga(19, 13, pixels, true, false, false);
    auto patched = [](std::string bytes, size_t at, std::initializer_list<int> values) {
        for (int v : values) bytes[at++] = char(v);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* file;
    };
    const Case cases[] = {
        {"BMP cut in its pixels", bmp.substr(0, bmp.size() - 10), "cut.bmp"},
        {"BMP cut in its header", bmp.substr(0, 60), "header.bmp"},
        {"BMP whose pixels start past its end", patched(bmp, 10, {0xFF, 0xFF, 0, 0}), "offset.bmp"},
        {"BMP with a mask of split bits", patched(bmp, 54, {0x0F, 0xF0, 0x0F, 0}), "mask.bmp"},
        {"BMP of height 0", patched(bmp, 22, {0, 0, 0, 0}), "flat.bmp"},
        {"BMP with an unknown compression", patched(bmp, 30, {9, 0, 0, 0}), "compression.bmp"},
        {"run-length BMP cut before its last row", rle.substr(0, rle.size() / 2), "rleCut.bmp"},
        {"GIF cut in its first image", gif.substr(0, gif.size() / 2 + 400), "cut.gif"},
        {"GIF of a zero-size image cut in its data", emptyGif.substr(0, emptyGif.size() - 3), "emptyCut.gif"},
        {"GIF of a zero-size image on a zero-size screen", gifFile(0, 0, gifPalette(), -1, {gifImage(0, 0, 0, 0, 0)}),
         "nothing.gif"},
        {"GIF of a code not yet in the table", brokenCodesGif(), "brokenCodes.gif"},
        {"GIF of a minimum code size of 12", patched(gif, gifCodeSizeAt, {12}), "codeSize.gif"},
        {"grey-and-alpha TGA cut in its pixels", tga.substr(0, tga.size() - 1), "cut.tga"},
        {"grey-and-alpha TGA without 8 alpha bits", patched(tga, 17, {0x04}), "alphaBits.tga"},
        {"run-length grey-and-alpha TGA ending a pixel short", tgaRle.substr(0, tgaRle.size() - 2), "rleCut.tga"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path(c.file);
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        ofDecodedImage image;
        EXPECT_FALSE(ofDecodeImage(path, 16384, image)) << c.name;
        EXPECT_EQ(image.width, 0) << c.name;
    }
}

// The screen is what a GIF costs; a header claiming a huge one is refused
// before anything of that size is allocated.
TEST_F(PictureReaders, HeadersOfTheNewFormsAreChargedToTheBudget) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* file;
        uint64_t bytesNeeded;  // what the load holds
    };
    const std::vector<uint8_t> pixels = greyAlphaPixels();
    const Case cases[] = {
        // An image that reaches past the screen is cut at its edge: 10 x 10.
        {"GIF, 16 x 16 at +200+100 on 10 x 10: the screen in RGBA, its copy for a restore, and its texture",
         gifFile(10, 10, gifPalette(), -1, {gifImage(200, 100, 16, 16, 0)}), "screen.gif", 10 * 10 * 12},
        {"grey-and-alpha TGA: the bitmap and its texture", greyAlphaTga(19, 13, pixels, false, false, false), "ga.tga",
         19 * 13 * 8},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path(c.file);
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        ofDecodedBitmap bitmap;
        EXPECT_TRUE(ofDecodeBitmap(path, 16384, bitmap, c.bytesNeeded)) << c.name;
        ofDecodedBitmap refused;
        bool readied = false;
        EXPECT_FALSE(decodeAfterHeader(path, 16384, refused, c.bytesNeeded - 1, [&](int, int, int) { readied = true; }))
            << c.name;
        EXPECT_FALSE(readied) << c.name << ": readied a texture for a picture over the budget";
    }
    // 16 x 16 pixels on a 65535 x 65535 screen: 32 GB.
    const std::string path = folder.path("hugeScreen.gif");
    ASSERT_TRUE(writeFile(path, gifFile(65535, 65535, gifPalette(), -1, {gifImage(8, 8, 16, 16, 0)})));
    ofDecodedBitmap huge;
    EXPECT_FALSE(ofDecodeBitmap(path, 65535, huge));
}

namespace {

// A decoded picture's pixels with the channels it came in.
struct decodedCase {
    const char* what;
    std::string file;
    const char* name;
    int channels;
    std::vector<Rgba> row;  // its one row, alpha included
};

void expectRows(TempFolder& folder, const std::vector<decodedCase>& cases) {
    for (const decodedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path(c.name);
        ASSERT_TRUE(writeFile(path, c.file));
        ofDecodedImage image;
        ASSERT_TRUE(ofDecodeImage(path, 16384, image));
        EXPECT_EQ(image.channels, c.channels);
        ASSERT_EQ(image.width, int(c.row.size()));
        ASSERT_EQ(image.height, 1);
        for (size_t x = 0; x < c.row.size(); ++x) {
            const uint8_t* p = &image.pixels[x * size_t(image.channels)];
            const bool grey = image.channels == 1;
            const Rgba got{p[0], grey ? p[0] : p[1], grey ? p[0] : p[2], image.channels == 4 ? p[3] : uint8_t(255)};
            const Rgba& want = c.row[x];
            EXPECT_EQ(got.a, want.a) << "alpha of pixel " << x;
            if (want.a > 0) {
                EXPECT_EQ(got, want) << "pixel " << x;
            }
        }
    }
}

}  // namespace

// Alpha comes from a header that says the picture has some: a version 4 or
// 5 header, or masks with an alpha mask. With the 40-byte header a 32-bit
// pixel's fourth byte is unused, whatever it holds.
TEST_F(PictureReaders, ABmpHasAlphaOnlyWhereItsHeaderSaysSo) {
    const std::vector<uint32_t> pixels = {0x80112233, 0x00445566, 0xFF778899};
    const std::vector<uint32_t> argb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const Rgba a{0x11, 0x22, 0x33, 0x80}, b{0x44, 0x55, 0x66, 0}, c{0x77, 0x88, 0x99, 0xFF};
    auto opaque = [](Rgba p) { return Rgba{p.r, p.g, p.b, 255}; };
    // 5-6-5: 0xF800 red, 0x07E0 green, 0x001F blue.
    const std::vector<uint32_t> rgb565 = {0xF800, 0x07E0, 0x001F};
    const std::vector<decodedCase> cases = {
        {"40-byte header, 32 bits, no masks", bmpFile(3, 1, 40, 32, 0, {}, pixels), "rgb40.bmp", 3,
         {opaque(a), opaque(b), opaque(c)}},
        {"40-byte header, 32-bit bit fields (three masks)", bmpFile(3, 1, 40, 32, 3, argb, pixels), "fields40.bmp", 3,
         {opaque(a), opaque(b), opaque(c)}},
        {"40-byte header, 32-bit alpha bit fields", bmpFile(3, 1, 40, 32, 6, argb, pixels), "alpha40.bmp", 4, {a, b, c}},
        {"52-byte header, 32-bit bit fields", bmpFile(3, 1, 52, 32, 3, argb, pixels), "fields52.bmp", 3,
         {opaque(a), opaque(b), opaque(c)}},
        {"56-byte header, 32-bit bit fields with alpha", bmpFile(3, 1, 56, 32, 3, argb, pixels), "alpha56.bmp", 4,
         {a, b, c}},
        {"56-byte header, 16-bit 5-6-5", bmpFile(3, 1, 56, 16, 3, rgb565, {0xF800, 0x07E0, 0x001F}), "rgb565.bmp", 3,
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}},
        {"version 5 header, 32 bits, no masks: the fourth byte is alpha", bmpFile(3, 1, 124, 32, 0, {}, pixels),
         "rgb124.bmp", 4, {a, b, c}},
    };
    expectRows(folder, cases);
}

// A colour-mapped TGA's indices into its map, which starts at its first
// entry index; an index outside the map is a transparent pixel.
TEST_F(PictureReaders, AColourMappedTgasIndicesOutsideItsMapAreTransparent) {
    const std::vector<Rgba> map = {{200, 10, 20, 255}, {30, 220, 40, 128}, {50, 60, 230, 255}};
    const Rgba T{0, 0, 0, 0}, r{200, 10, 20, 255}, g{30, 220, 40, 255}, b{50, 60, 230, 255};
    const std::vector<decodedCase> cases = {
        {"every index in the map", colourMappedTga(4, 1, map, 0, false, {0, 1, 2, 1}), "inMap.tga", 3, {r, g, b, g}},
        {"indices past the map's end", colourMappedTga(5, 1, map, 0, false, {0, 1, 2, 3, 200}), "past.tga", 4,
         {r, g, b, T, T}},
        {"a map from index 2", colourMappedTga(5, 1, map, 2, false, {2, 3, 4, 1, 5}), "from2.tga", 4, {r, g, b, T, T}},
        {"a map with alpha", colourMappedTga(3, 1, map, 0, true, {0, 1, 2}), "alpha.tga", 4,
         {r, {30, 220, 40, 128}, b}},
    };
    expectRows(folder, cases);
}

// Floating-point TIFF samples run from 0 to 1: clamped there and rounded to
// 8 bits, 32 or 64 bits a sample, grey or RGB, in one plane or three.
TEST_F(PictureReaders, FloatingPointTiffSamplesFromZeroToOneAreShownAtEightBits) {
    const std::vector<double> values = {0.0, 0.25, 0.5, 2.0};
    auto bytesOf = [](const std::vector<double>& samples, int bits) {
        std::string out;
        for (double v : samples) {
            if (bits == 32) {
                const float f = float(v);
                out.append(reinterpret_cast<const char*>(&f), 4);
            } else {
                out.append(reinterpret_cast<const char*>(&v), 8);
            }
        }
        return out;
    };
    // RGB pixels: (0, .25, .5), (.5, 2, 0); planes: the reds, the greens, the blues.
    const std::vector<double> rgb = {0.0, 0.25, 0.5, 0.5, 2.0, 0.0}, planes = {0.0, 0.5, 0.25, 2.0, 0.5, 0.0};
    const std::vector<Rgba> greyRow = {{0, 0, 0, 255}, {64, 64, 64, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}};
    const std::vector<Rgba> rgbRow = {{0, 64, 128, 255}, {128, 255, 0, 255}};
    const std::vector<decodedCase> cases = {
        {"grey, 32 bits", tiffFile(4, 1, 1, 32, 3, false, bytesOf(values, 32)), "grey32.tif", 1, greyRow},
        {"grey, 64 bits", tiffFile(4, 1, 1, 64, 3, false, bytesOf(values, 64)), "grey64.tif", 1, greyRow},
        {"RGB, 32 bits", tiffFile(2, 1, 3, 32, 3, false, bytesOf(rgb, 32)), "rgb32.tif", 3, rgbRow},
        {"RGB, 64 bits", tiffFile(2, 1, 3, 64, 3, false, bytesOf(rgb, 64)), "rgb64.tif", 3, rgbRow},
        {"RGB, 64 bits, a plane a sample", tiffFile(2, 1, 3, 64, 3, true, bytesOf(planes, 64)), "planes64.tif", 3,
         rgbRow},
    };
    expectRows(folder, cases);
}
