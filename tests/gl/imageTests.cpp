// ofImage and ofTexture on screen: the pixels an image covers at native size
// and stretched, with rectangle and power-of-two textures; the colours that
// every file layout decodes to; failed loads (silent, the previous picture
// still drawn), the budget of a load among them; the texture accessor's
// messages.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <GL/glew.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "capturedOutput.h"
#include "glTestSupport.h"
#include "magickReference.h"
#include "pictureWriters.h"
#include "pngChunks.h"
#include "tempFolder.h"
#include "ofImageFormats.h"
#include "ofMain.h"
#include "ofOutputQueue.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

const Rgba grey127{127, 127, 127, 255};

// Alpha is not compared: the expected colours handed in come from overGrey, which sets it to 255.
// The subtractions are done in int, so a negative difference does not wrap.
bool near(const Rgba& a, const Rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// What blending (source alpha, one minus source alpha) of `c` over grey 127 gives.
Rgba overGrey(const Rgba& c) {
    // Adding 127 before the division rounds to the nearest step. For a value of 200 at alpha 128
    // the sum is 25600 + 16129 + 127 = 41856, and 41856 / 255 gives 164. Alpha 0 gives back 127
    // and alpha 255 gives back the value itself.
    auto mix = [&](int v) { return uint8_t((v * c.a + 127 * (255 - c.a) + 127) / 255); };
    return {mix(c.r), mix(c.g), mix(c.b), 255};
}

// Keeps the first `fraction` of the file at `from`, less `dropped` bytes, as `to`.
bool writeTruncated(const std::string& from, const std::string& to, double fraction, size_t dropped = 0) {
    const std::string whole = readFile(from);
    // The product is rounded down, so half of 3001 bytes keeps 1500. If `dropped` is as large as
    // what was kept, the function fails before the unsigned subtraction can wrap round, and no
    // file is written.
    const size_t kept = size_t(double(whole.size()) * fraction);
    return kept > dropped && writeFile(to, whole.substr(0, kept - dropped));
}

// Owns one bitmap and unloads it at the end of its scope; a null pointer is accepted and left
// alone. Copying is ruled out because two owners would unload the same bitmap twice.
struct freeImageBitmap {
    FIBITMAP* dib = nullptr;
    explicit freeImageBitmap(FIBITMAP* d) : dib(d) {}
    ~freeImageBitmap() {
        if (dib) FreeImage_Unload(dib);
    }
    freeImageBitmap(const freeImageBitmap&) = delete;
    freeImageBitmap& operator=(const freeImageBitmap&) = delete;
};

// Takes over the bitmap whatever the outcome, so callers may pass a freshly made one straight in
// and must not touch it afterwards. A null bitmap, from a failed allocation, counts as a failed
// save. The format follows from the extension of `path`, so a file whose name and content disagree
// has to be renamed after saving.
bool saveBitmap(FIBITMAP* dib, const std::string& path, int flags = 0) {
    freeImageBitmap owned(dib);
    if (!dib) return false;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    return format != FIF_UNKNOWN && FreeImage_Save(format, dib, path.c_str(), flags);
}

// Every test picture of the colour table is 2 x 2 blocks of 16 pixels; block
// 0 is top left, 1 top right, 2 bottom left, 3 bottom right.
constexpr int blockSide = 16, pictureSide = 32;

// A picture of `type` and `bpp` whose pixel (x, top-down row) in block b is
// set by `set(line, x, b)`.
FIBITMAP* blockPicture(FREE_IMAGE_TYPE type, int bpp, const std::function<void(BYTE*, int, int)>& set) {
    // Ordinary bitmaps need their depth given. The other types pass a `bpp` of 0, as the type
    // itself fixes the size of a pixel.
    FIBITMAP* dib = type == FIT_BITMAP ? FreeImage_Allocate(pictureSide, pictureSide, bpp)
                                       : FreeImage_AllocateT(type, pictureSide, pictureSide, bpp);
    if (!dib) return nullptr;
    for (int y = 0; y < pictureSide; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, pictureSide - 1 - y);
        for (int x = 0; x < pictureSide; ++x) set(line, x, (y / blockSide) * 2 + x / blockSide);
    }
    return dib;
}

// An 8-bit-per-channel picture with one colour (and alpha) per block.
FIBITMAP* colourBlocks(int bpp, const Rgba (&colours)[4]) {
    return blockPicture(FIT_BITMAP, bpp, [&](BYTE* line, int x, int b) {
        // The FI_RGBA constants give each channel's place in the pixel, since FreeImage's byte
        // order depends on the platform. At 24 bits there is no fourth byte, and writing one would
        // land in the next pixel.
        BYTE* p = line + x * (bpp / 8);
        p[FI_RGBA_RED] = colours[b].r;
        p[FI_RGBA_GREEN] = colours[b].g;
        p[FI_RGBA_BLUE] = colours[b].b;
        if (bpp == 32) p[FI_RGBA_ALPHA] = colours[b].a;
    });
}

// Packs a palette index the way FreeImage lays out a scan line, leftmost pixel in the highest
// bits. At 4 bits, x = 5 is the low half of byte 2; at 1 bit, x = 10 is bit 5 of byte 1. The old
// bits are cleared first, so neighbours sharing the byte survive. A depth other than 8 or 4 is
// taken as 1, and `index` must fit the depth.
void putIndex(BYTE* line, int x, int bpp, int index) {
    if (bpp == 8) {
        line[x] = BYTE(index);
    } else if (bpp == 4) {
        const int shift = x % 2 == 0 ? 4 : 0;
        line[x / 2] = BYTE((line[x / 2] & ~(0xF << shift)) | (index << shift));
    } else {
        const int bit = 7 - x % 8;
        line[x / 8] = BYTE((line[x / 8] & ~(1 << bit)) | (index << bit));
    }
}

// A palettized picture: `palette` entries, block b showing entry indices[b].
FIBITMAP* paletteBlocks(int bpp, const std::vector<Rgba>& palette, const int (&indices)[4]) {
    FIBITMAP* dib = blockPicture(FIT_BITMAP, bpp, [&](BYTE* line, int x, int b) { putIndex(line, x, bpp, indices[b]); });
    if (!dib) return nullptr;
    RGBQUAD* entries = FreeImage_GetPalette(dib);
    // The loop stops at the shorter of the two tables: a list of four colours fills the first four
    // entries of an 8-bit palette and leaves the other entries as allocated. The alpha of the
    // given colours is not stored; withTransparency sets it separately.
    for (size_t i = 0; i < palette.size() && i < FreeImage_GetColorsUsed(dib); ++i) {
        entries[i].rgbRed = palette[i].r;
        entries[i].rgbGreen = palette[i].g;
        entries[i].rgbBlue = palette[i].b;
    }
    return dib;
}

// Entry i of `alphas` becomes the alpha of palette entry i. The list is taken by value because
// FreeImage asks for a pointer to bytes it could change. A null bitmap passes through, so that
// saveBitmap reports the failure.
FIBITMAP* withTransparency(FIBITMAP* dib, std::vector<BYTE> alphas) {
    if (dib) FreeImage_SetTransparencyTable(dib, alphas.data(), int(alphas.size()));
    return dib;
}

// An inverted ramp stores grey 255 - i at entry i, so index 70 must be drawn as 185. A decoder
// that took the indices for grey values would show 70 instead.
std::vector<Rgba> greyRamp(bool inverted) {
    std::vector<Rgba> ramp(256);
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = uint8_t(inverted ? 255 - i : i);
        ramp[size_t(i)] = {v, v, v, 255};
    }
    return ramp;
}

// 16 bits per channel: block b gets `samples[b]` (grey, or red, green,
// blue and alpha as the type holds them).
FIBITMAP* sixteenBitBlocks(FREE_IMAGE_TYPE type, const std::vector<std::vector<uint16_t>>& samples) {
    // Any type other than the grey and RGB ones is treated as four channels, so each block's list
    // must hold at least 1, 3 or 4 samples to match. The bit depth is passed as 0 because the type
    // settles it.
    const int channels = type == FIT_UINT16 ? 1 : type == FIT_RGB16 ? 3 : 4;
    return blockPicture(type, 0, [&](BYTE* line, int x, int b) {
        uint16_t* p = reinterpret_cast<uint16_t*>(line) + x * channels;
        for (int c = 0; c < channels; ++c) p[c] = samples[size_t(b)][size_t(c)];
    });
}

// Values go in unclamped, so that a caller can store channels below 0 or above 1 and see what the
// loader makes of them.
FIBITMAP* floatColourBlocks(const float (&colours)[4][3]) {
    return blockPicture(FIT_RGBF, 0, [&](BYTE* line, int x, int b) {
        FIRGBF* p = reinterpret_cast<FIRGBF*>(line) + x;
        p->red = colours[b][0];
        p->green = colours[b][1];
        p->blue = colours[b][2];
    });
}

// FreeImage writes no grey+alpha PNG, so this one is put together here:
// colour type 4, 8 or 16 bits, the image data in stored deflate blocks.
bool writeGreyAlphaPng(const std::string& path, int depth, const uint16_t (&greyAlpha)[4][2]) {
    std::string raw;
    // Each row is a filter byte and 32 pairs of samples. At 8 bits that makes 32 * 65 = 2080
    // bytes, at 16 bits 32 * 129 = 4128, both well within the 65535 bytes that the length field of
    // one stored block can express.
    for (int y = 0; y < pictureSide; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < pictureSide; ++x)
            for (uint16_t sample : greyAlpha[(y / blockSide) * 2 + x / blockSide]) putBigEndian(raw, sample, depth / 8);
    }
    if (raw.size() > 0xFFFF) return false;  // one stored block
    // This is the Adler-32 checksum that ends a zlib stream. It runs over the uncompressed rows,
    // not over the block header, and starts from a = 1 and b = 0.
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::string zlib = "\x78\x01";
    zlib.push_back('\x01');  // final block, stored
    // A stored block gives its length low byte first, followed by the same length with every bit
    // inverted, which decoders check. For 2080 bytes (0x0820) the four bytes are 20 08 DF F7.
    zlib.push_back(char(raw.size() & 0xFF));
    zlib.push_back(char(raw.size() >> 8));
    zlib.push_back(char(~raw.size() & 0xFF));
    zlib.push_back(char((~raw.size() >> 8) & 0xFF));
    zlib += raw;
    // Unlike the block length, the checksum goes highest byte first, with b in the upper half.
    putBigEndian(zlib, (b << 16) | a, 4);

    std::string header;
    putBigEndian(header, pictureSide, 4);
    putBigEndian(header, pictureSide, 4);
    // After the two sides come the bit depth, colour type 4 (grey with alpha), and zeros for the
    // compression method, the filter method and no interlacing.
    header += {char(depth), 4, 0, 0, 0};
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    return writeFile(path, png);
}

// A complete, black RGB PNG of w x h whose pixel data is one deflate block
// of fixed codes: a zero, then copies of 258 zeros from one byte back (13
// bits each), then the rest as zeros. 16384 x 16384 pixels take 5 MB.
bool writeBlackPng(const std::string& path, uint32_t w, uint32_t h) {
    const uint64_t raw = uint64_t(h) * (1 + uint64_t(w) * 3);  // a filter byte per row, then the pixels
    std::string zlib = "\x78\x01";
    uint64_t bitBuffer = 0;
    int bitCount = 0;
    // Bits gather in `bitBuffer` and leave as whole bytes, so up to seven may wait between calls.
    // The two calls that open the block show the order: a 1 and then the two-bit value 1 leave
    // binary 011 in the buffer.
    auto bits = [&](uint32_t value, int count) {  // least significant bit first
        bitBuffer |= uint64_t(value) << bitCount;
        bitCount += count;
        while (bitCount >= 8) {
            zlib.push_back(char(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    // Sends one bit at a time from the top, because the packer above works from the bottom: the
    // code 0x30 goes out as 0, 0, 1, 1, 0, 0, 0, 0. Header fields use `bits` directly, Huffman
    // codes must come through here.
    auto code = [&](uint32_t value, int count) {  // Huffman codes go most significant bit first
        for (int i = count - 1; i >= 0; --i) bits((value >> i) & 1, 1);
    };
    bits(1, 1);  // the final block
    bits(1, 2);  // fixed codes
    const uint32_t zero = 0x30, copy258 = 0xC5;  // literal 0 (8 bits), length 258 (8 bits), distance 1 (5 bits)
    // A copy from one byte back needs a byte to copy, so the first zero is written as a literal,
    // and the remaining count starts at one less than the total.
    code(zero, 8);
    uint64_t left = raw - 1;
    // Copies take 258 bytes at a time and the remainder follows as literals. For 8000 x 8000
    // pixels there are 192008000 bytes: after the first one, 744217 copies leave 13 zeros to write
    // singly.
    for (; left >= 258; left -= 258) {
        code(copy258, 8);
        code(0, 5);
    }
    for (; left > 0; --left) code(zero, 8);
    code(0, 7);  // end of block
    // Fills the last byte with zero bits, so that everything still waiting is written and the
    // checksum begins on a byte boundary.
    if (bitCount > 0) bits(0, 8 - bitCount);
    // For zeros the checksum needs no loop: a stays 1, and b grows by that 1 with each byte, which
    // leaves the byte count modulo 65521 in the upper half.
    putBigEndian(zlib, uint32_t((raw % 65521) << 16 | 1), 4);  // Adler-32 of zeros

    std::string header;
    putBigEndian(header, w, 4);
    putBigEndian(header, h, 4);
    // Eight bits per channel and colour type 2, plain RGB, which is why a row was counted as three
    // bytes per pixel plus its filter byte.
    header += {8, 2, 0, 0, 0};
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    return writeFile(path, png);
}

// 96 x 96 pixels of gradients, 24-bit.
FIBITMAP* busyPicture() {
    // With a side of 96 the red and green ramps end at 190 and fit a byte, while the blue product
    // reaches 9025 and is cut to its low eight bits. Rows are filled from the bottom up; the
    // orientation does not matter, as the tests cut these files short and never compare their
    // pixels.
    constexpr int side = 96;
    FIBITMAP* dib = FreeImage_Allocate(side, side, 24);
    if (!dib) return nullptr;
    for (int y = 0; y < side; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < side; ++x) {
            line[x * 3 + FI_RGBA_RED] = BYTE(x * 2);
            line[x * 3 + FI_RGBA_GREEN] = BYTE(y * 2);
            line[x * 3 + FI_RGBA_BLUE] = BYTE((x * y) & 0xFF);
        }
    }
    return dib;
}

// A grey run-length TGA (type 11, rows top down) made of `runs` of
// (pixel count up to 128, grey value).
std::string greyRunLengthTga(int w, int h, const std::vector<std::pair<int, int>>& runs) {
    // The header is 18 bytes, zero except for what is set here: the image type, both sides with
    // the low byte first, 8 bits per pixel, and the flag for rows from the top. A height of 16000
    // (0x3E80) is stored as 80 3E.
    std::string tga(18, '\0');
    tga[2] = 11;
    tga[12] = char(w & 0xFF);
    tga[13] = char(w >> 8);
    tga[14] = char(h & 0xFF);
    tga[15] = char(h >> 8);
    tga[16] = 8;
    tga[17] = 0x20;
    for (const auto& run : runs) {
        // The top bit marks a run and the lower seven hold the count less one: 128 pixels give FF
        // and a single pixel gives 80. A count must therefore lie between 1 and 128. The runs are
        // not checked against the picture's size, which lets tests write too few or too many.
        tga.push_back(char(0x80 | (run.first - 1)));
        tga.push_back(char(run.second));
    }
    return tga;
}

// Runs of 128 covering `pixels` of grey `value`.
std::vector<std::pair<int, int>> runsOf(int pixels, int value) {
    std::vector<std::pair<int, int>> runs;
    // The last run takes what is left: 199 pixels become runs of 128 and 71, while 384 become
    // three full ones. Zero pixels give an empty list.
    for (; pixels > 0; pixels -= 128) runs.push_back({std::min(pixels, 128), value});
    return runs;
}

// An ASCII PBM (1 is black) whose top-right and bottom-left blocks are black.
std::string blackTopRightBottomLeftPbm() {
    std::string pbm = "P1\n" + std::to_string(pictureSide) + " " + std::to_string(pictureSide) + "\n";
    for (int y = 0; y < pictureSide; ++y) {
        for (int x = 0; x < pictureSide; ++x) {
            // Blocks 1 and 2 are the black ones, so the loaded picture must show grey values 255,
            // 0, 0, 255 in block order. Reading the 1s as white would swap them all.
            const int b = (y / blockSide) * 2 + x / blockSide;
            pbm += (b == 1 || b == 2) ? "1 " : "0 ";
        }
        pbm += "\n";
    }
    return pbm;
}

// Everything written to standard output and standard error while `action`
// runs (the decoders' libraries write there directly, not through the log).
std::string rawOutputOf(const std::function<void()>& action) {
    std::fflush(stdout);
    std::fflush(stderr);
    char path[] = "/tmp/quorvane-output-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "(no capture file)";
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(fd, 1);
    dup2(fd, 2);
    action();
    ofStandardErrorQueue().drain(5000);  // what the decoders' lines left for it
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(fd);
    const std::string text = readFile(path);
    unlink(path);
    return text;
}

// Makes every texture allocated while it lives a power-of-two 2D texture.
struct powerOfTwoTextures {
    // The destructor switches the forcing off and does not bring back an earlier setting, so two
    // of these must not be nested. Being tied to a scope, it also resets when a failed assertion
    // leaves the test early. Textures already allocated keep their kind.
    explicit powerOfTwoTextures(bool on) { ofTexture::forcePowerOfTwoForTesting(on); }
    ~powerOfTwoTextures() { ofTexture::forcePowerOfTwoForTesting(false); }
};

// A 40 x 30 picture of four quadrants with distinct colours.
const Rgba quadrantColours[4] = {{220, 30, 30, 255}, {30, 200, 40, 255}, {40, 50, 210, 255}, {230, 220, 20, 255}};
// Neither side is a power of two, so the padded kind of texture really gets padding, and the
// unequal sides would reveal a swap of width and height.
constexpr int quadrantWidth = 40, quadrantHeight = 30;

bool writeQuadrantPicture(const std::string& path) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < quadrantHeight; ++y)
        for (int x = 0; x < quadrantWidth; ++x) {
            // The lower half adds 2 and the right half adds 1: pixel (25, 20) takes colour 2 + 1 =
            // 3. The pixels are stored as three channels from the top row down.
            const Rgba& c = quadrantColours[(y < quadrantHeight / 2 ? 0 : 2) + (x < quadrantWidth / 2 ? 0 : 1)];
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        }
    return writeImageFile(path, pixels, quadrantWidth, quadrantHeight, 3);
}

// The alpha of `c` is dropped, since the file has three channels.
bool writeSolidPicture(const std::string& path, int w, int h, const Rgba& c) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {c.r, c.g, c.b});
    return writeImageFile(path, pixels, w, h, 3);
}

}  // namespace

class ImageGl : public PictureGlTest {
protected:
    void SetUp() override {
        PictureGlTest::SetUp();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ofDisableAlphaBlending();
        PictureGlTest::TearDown();
    }
    TempFolder folder;  // removed with everything in it after the test
    const std::string dir = folder.root;
};

// ---------------------------------------------------------------------------
// Coverage: native size and stretched, both texture kinds
// ---------------------------------------------------------------------------

TEST_F(ImageGl, CoversExactlyItsRectangleAtNativeSizeAndStretched) {
    const std::string path = dir + "/quadrants.png";
    ASSERT_TRUE(writeQuadrantPicture(path));
    struct Case {
        const char* name;
        bool powerOfTwo;
        int x, y, w, h;  // w == 0: native size
    } cases[] = {
        {"rectangle texture, native size", false, 100, 50, 0, 0},
        {"rectangle texture, stretched", false, 300, 200, 123, 77},
        {"rectangle texture, shrunk", false, 600, 40, 18, 12},
        {"power-of-two texture, native size", true, 700, 300, 0, 0},
        {"power-of-two texture, stretched", true, 850, 100, 141, 95},
    };
    // The texture kind is fixed when the picture is loaded; all are then
    // drawn into one frame.
    ofImage images[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Lives for one turn of the loop, so the setting covers this load and is off again before
        // the next case.
        powerOfTwoTextures kind(c.powerOfTwo);
        ASSERT_TRUE(images[i].load(path)) << c.name;
        EXPECT_EQ(images[i].getWidth(), quadrantWidth) << c.name;
        EXPECT_EQ(images[i].getHeight(), quadrantHeight) << c.name;
        EXPECT_EQ(images[i].getChannels(), 3) << c.name;
        // Confirms that the requested kind was really created; otherwise two sets of cases could
        // test the same path without anyone noticing.
        EXPECT_EQ(images[i].getTextureReference().getTextureData().textureTarget,
                  GLuint(c.powerOfTwo ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE_ARB))
            << c.name;
    }
    beginTestFrame(127);
    ofSetColor(255, 255, 255);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (c.w == 0)
            images[i].draw(float(c.x), float(c.y));
        else
            images[i].draw(float(c.x), float(c.y), float(c.w), float(c.h));
    }

    for (const Case& c : cases) {
        const bool native = c.w == 0;
        const int w = native ? quadrantWidth : c.w, h = native ? quadrantHeight : c.h;
        // One pixel of margin all round must stay background; every pixel
        // inside is the picture.
        const std::vector<Rgba> region = readPixels(c.x - 1, c.y - 1, w + 2, h + 2);
        // The region is two pixels wider and higher than the rectangle, so its rows are w + 2 long
        // and the picture starts at index (1, 1). Counting instead of asserting on each pixel
        // gives one message per case. Exact grey 127 can serve as the sign of an undrawn pixel
        // because no quadrant has that colour.
        int outsideDrawn = 0, insideBackground = 0;
        for (int ry = 0; ry < h + 2; ++ry)
            for (int rx = 0; rx < w + 2; ++rx) {
                const bool inside = rx >= 1 && rx <= w && ry >= 1 && ry <= h;
                const bool background = region[size_t(ry) * (w + 2) + rx] == grey127;
                if (!inside && !background) ++outsideDrawn;
                if (inside && background) ++insideBackground;
            }
        EXPECT_EQ(outsideDrawn, 0) << c.name << ": pixels drawn just outside the rectangle";
        EXPECT_EQ(insideBackground, 0) << c.name << ": pixels inside the rectangle not drawn";

        // Each quadrant's colour in the middle of its quarter of the rectangle,
        // the right way up and the right way round.
        const int qx[4] = {w / 4, 3 * w / 4, w / 4, 3 * w / 4}, qy[4] = {h / 4, h / 4, 3 * h / 4, 3 * h / 4};
        // The probes sit in the middle of each quarter, far from the borders where filtering mixes
        // neighbours. At 40 x 30 they are at x 10 and 30 and y 7 and 22.
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(readPixel(c.x + qx[q], c.y + qy[q]), quadrantColours[q]) << c.name << ", quadrant " << q;

        // At native size a rectangle texture gives back every pixel as it is.
        if (native && !c.powerOfTwo) {
            // This is asked of rectangle textures alone: the power-of-two kind draws from one
            // texel inside each edge, so 38 texels are spread over 40 pixels and cannot match one
            // to one.
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Rgba& want = quadrantColours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
                    if (!(region[size_t(y + 1) * (w + 2) + x + 1] == want)) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << c.name << ": pixels differing from the file";
        }
    }
    saveFrame("imageCoverage.png");  // in the working folder, to look at
}

TEST_F(ImageGl, PowerOfTwoTextureIsPaddedAndItsCoordinatesStartAndEndOneTexelInside) {
    const std::string path = dir + "/quadrants.png";
    ASSERT_TRUE(writeQuadrantPicture(path));
    powerOfTwoTextures kind(true);
    ofImage image;
    ASSERT_TRUE(image.load(path));
    const ofTextureData& data = image.getTextureReference().getTextureData();
    // The sides 40 and 30 grow to the next powers of two, 64 and 32. The coordinates are fractions
    // of these padded sides, so the far edges are (40 - 1) / 64 and (30 - 1) / 32. Fractions of
    // the picture's own size would reach into the padding.
    EXPECT_EQ(data.paddedWidth, 64);
    EXPECT_EQ(data.paddedHeight, 32);
    EXPECT_FLOAT_EQ(data.tex_t0, 1.0f / 64);
    EXPECT_FLOAT_EQ(data.tex_u0, 1.0f / 32);
    EXPECT_FLOAT_EQ(data.tex_t1, 39.0f / 64);
    EXPECT_FLOAT_EQ(data.tex_u1, 29.0f / 32);
}

// ---------------------------------------------------------------------------
// Colours of every file layout
// ---------------------------------------------------------------------------

TEST_F(ImageGl, EveryFileLayoutDecodesToItsColours) {
    const Rgba opaque[4] = {{200, 30, 60, 255}, {20, 180, 90, 255}, {50, 70, 230, 255}, {250, 240, 10, 255}};
    // The same colours as the opaque set with four different alphas, so one list of expected
    // values can serve the 8-bit, 16-bit and palette files with transparency.
    const Rgba translucent[4] = {{200, 30, 60, 255}, {20, 180, 90, 128}, {50, 70, 230, 0}, {250, 240, 10, 40}};
    const std::vector<Rgba> palette = {{200, 30, 60, 255}, {20, 180, 90, 255}, {50, 70, 230, 255}, {250, 240, 10, 255}};
    const std::vector<Rgba> palette16 = {{0, 0, 0, 255},       {128, 0, 0, 255},   {0, 128, 0, 255},  {128, 128, 0, 255},
                                         {0, 0, 128, 255},     {128, 0, 128, 255}, {0, 128, 128, 255}, {192, 192, 192, 255},
                                         {128, 128, 128, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},  {255, 255, 0, 255},
                                         {0, 0, 255, 255},     {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
    const std::vector<Rgba> twoColours = {{230, 40, 20, 255}, {10, 60, 200, 255}};
    // Block b shows entry indices[b]. The sixteen-colour picture uses entries 9, 7, 12 and 3, so
    // that the colours are not simply the first of the palette, and the two-colour one puts equal
    // colours on the diagonal, which shows a wrong bit order or a mirrored row.
    const int fourIndices[4] = {0, 1, 2, 3}, sixteenIndices[4] = {9, 7, 12, 3}, twoIndices[4] = {0, 1, 1, 0};
    const int greyIndices[4] = {0, 70, 180, 255};
    auto greys = [](int a, int b, int c, int d) {
        return std::vector<Rgba>{{uint8_t(a), uint8_t(a), uint8_t(a), 255}, {uint8_t(b), uint8_t(b), uint8_t(b), 255},
                                 {uint8_t(c), uint8_t(c), uint8_t(c), 255}, {uint8_t(d), uint8_t(d), uint8_t(d), 255}};
    };
    const std::vector<Rgba> opaqueList(std::begin(opaque), std::end(opaque));
    const std::vector<Rgba> translucentList(std::begin(translucent), std::end(translucent));
    // The loader must limit channels to 0 to 1 and round: 2.0 becomes 255, -1.0 becomes 0, 0.5
    // becomes 128, 0.25 becomes 64 and 0.2 becomes 51.
    const float floatColours[4][3] = {{1.0f, 0.5f, 0.0f}, {0.25f, 0.75f, 1.0f}, {2.0f, -1.0f, 0.2f}, {0.0f, 0.0f, 0.0f}};
    const uint16_t greyAlpha8[4][2] = {{0, 255}, {90, 255}, {200, 128}, {255, 0}};
    const uint16_t greyAlpha16[4][2] = {{0x0000, 0xFFFF}, {0x5A12, 0xFFFF}, {0xC8FF, 0x8000}, {0xFFFF, 0x2800}};
    // The high byte of each sample is the expected 8-bit value. Some low bytes are large on
    // purpose: 0x46FE must give 70, where scaling by 255 / 65535 and rounding would give 71, and
    // with a tolerance of 0 the difference fails the test.
    const std::vector<std::vector<uint16_t>> rgb16 = {
        {0xC8FF, 0x1E00, 0x3C80}, {0x1400, 0xB4FF, 0x5A00}, {0x3201, 0x46FE, 0xE600}, {0xFAFF, 0xF000, 0x0AFF}};
    const std::vector<std::vector<uint16_t>> rgba16 = {{0xC8FF, 0x1E00, 0x3C80, 0xFFFF},
                                                       {0x1400, 0xB4FF, 0x5A00, 0x8000},
                                                       {0x3201, 0x46FE, 0xE600, 0x0000},
                                                       {0xFAFF, 0xF000, 0x0AFF, 0x28FF}};

    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::string&)> write;
        std::vector<Rgba> expected;  // per block, with alpha
        int channels;
        int tolerance;
    };
    // Turns a bitmap maker into a file writer. The bitmap is made when the case is run, not when
    // the table is built, and saveBitmap then disposes of it.
    auto save = [](std::function<FIBITMAP*()> make, int flags = 0) {
        return [make, flags](const std::string& path) { return saveBitmap(make(), path, flags); };
    };
    // The channel count is part of what is checked: 1 for grey, 3 for opaque colour and 4 as soon
    // as the file carries alpha, even a grey one. The tolerance is 0 where the values must be
    // exact, 1 where a partial alpha is rounded in blending, and larger for the lossy formats.
    const Case cases[] = {
        {"8-bit grey PNG", "grey8.png", save([&] { return paletteBlocks(8, greyRamp(false), greyIndices); }),
         greys(0, 70, 180, 255), 1, 0},
        {"8-bit grey BMP, inverted palette", "greyInverted.bmp",
         save([&] { return paletteBlocks(8, greyRamp(true), greyIndices); }), greys(255, 185, 75, 0), 1, 0},
        {"1-bit black and white PNG", "bw.png",
         save([&] { return paletteBlocks(1, {{0, 0, 0, 255}, {255, 255, 255, 255}}, twoIndices); }),
         greys(0, 255, 255, 0), 1, 0},
        // Written here: FreeImage's PBM writer stores palette indices, not
        // the format's 1 = black.
        {"1-bit PBM", "bw.pbm", [&](const std::string& p) { return writeFile(p, blackTopRightBottomLeftPbm()); },
         greys(255, 0, 0, 255), 1, 0},
        {"8-bit PGM", "grey.pgm", save([&] { return paletteBlocks(8, greyRamp(false), greyIndices); }),
         greys(0, 70, 180, 255), 1, 0},
        {"8-bit grey TIFF", "grey.tif", save([&] { return paletteBlocks(8, greyRamp(false), greyIndices); }),
         greys(0, 70, 180, 255), 1, 0},
        {"grey+alpha PNG", "greyAlpha8.png", [&](const std::string& p) { return writeGreyAlphaPng(p, 8, greyAlpha8); },
         {{0, 0, 0, 255}, {90, 90, 90, 255}, {200, 200, 200, 128}, {255, 255, 255, 0}}, 4, 1},
        {"16-bit grey+alpha PNG", "greyAlpha16.png",
         [&](const std::string& p) { return writeGreyAlphaPng(p, 16, greyAlpha16); },
         {{0, 0, 0, 255}, {90, 90, 90, 255}, {200, 200, 200, 128}, {255, 255, 255, 40}}, 4, 1},
        {"8-bit palette PNG", "palette8.png", save([&] { return paletteBlocks(8, palette, fourIndices); }), opaqueList,
         3, 0},
        {"8-bit palette GIF", "palette8.gif", save([&] { return paletteBlocks(8, palette, fourIndices); }), opaqueList,
         3, 0},
        {"8-bit palette BMP", "palette8.bmp", save([&] { return paletteBlocks(8, palette, fourIndices); }), opaqueList,
         3, 0},
        {"8-bit palette TGA", "palette8.tga", save([&] { return paletteBlocks(8, palette, fourIndices); }), opaqueList,
         3, 0},
        {"4-bit palette BMP", "palette4.bmp", save([&] { return paletteBlocks(4, palette16, sixteenIndices); }),
         {palette16[9], palette16[7], palette16[12], palette16[3]}, 3, 0},
        {"4-bit palette PNG", "palette4.png", save([&] { return paletteBlocks(4, palette16, sixteenIndices); }),
         {palette16[9], palette16[7], palette16[12], palette16[3]}, 3, 0},
        {"1-bit colour palette BMP", "palette1.bmp", save([&] { return paletteBlocks(1, twoColours, twoIndices); }),
         {twoColours[0], twoColours[1], twoColours[1], twoColours[0]}, 3, 0},
        {"1-bit colour palette PNG", "palette1.png", save([&] { return paletteBlocks(1, twoColours, twoIndices); }),
         {twoColours[0], twoColours[1], twoColours[1], twoColours[0]}, 3, 0},
        {"1-bit colour palette GIF", "palette1.gif", save([&] { return paletteBlocks(1, twoColours, twoIndices); }),
         {twoColours[0], twoColours[1], twoColours[1], twoColours[0]}, 3, 0},
        {"8-bit palette PNG with transparency", "paletteAlpha.png",
         save([&] { return withTransparency(paletteBlocks(8, palette, fourIndices), {255, 128, 0, 40}); }),
         translucentList, 4, 1},
        {"8-bit palette GIF with a transparent entry", "paletteAlpha.gif",
         save([&] { return withTransparency(paletteBlocks(8, palette, fourIndices), {255, 255, 0, 255}); }),
         {opaque[0], opaque[1], {50, 70, 230, 0}, opaque[3]}, 4, 0},
        {"16-bit grey PNG", "grey16.png",
         save([&] { return sixteenBitBlocks(FIT_UINT16, {{0x0000}, {0x46FF}, {0xB400}, {0xFFFF}}); }),
         greys(0, 70, 180, 255), 1, 0},
        {"16-bit grey TIFF, narrow range", "grey16.tif",
         save([&] { return sixteenBitBlocks(FIT_UINT16, {{0x2000}, {0x20FF}, {0x3000}, {0x4000}}); }),
         greys(32, 32, 48, 64), 1, 0},
        {"16-bit RGB PNG", "rgb16.png", save([&] { return sixteenBitBlocks(FIT_RGB16, rgb16); }), opaqueList, 3, 0},
        {"16-bit RGB TIFF", "rgb16.tif", save([&] { return sixteenBitBlocks(FIT_RGB16, rgb16); }), opaqueList, 3, 0},
        {"16-bit RGBA PNG", "rgba16.png", save([&] { return sixteenBitBlocks(FIT_RGBA16, rgba16); }),
         translucentList, 4, 1},
        {"16-bit RGBA TIFF", "rgba16.tif", save([&] { return sixteenBitBlocks(FIT_RGBA16, rgba16); }),
         translucentList, 4, 1},
        {"float RGB TIFF", "float.tif", save([&] { return floatColourBlocks(floatColours); }),
         {{255, 128, 0, 255}, {64, 191, 255, 255}, {255, 0, 51, 255}, {0, 0, 0, 255}}, 3, 0},
        {"RGBA PNG", "rgba.png", save([&] { return colourBlocks(32, translucent); }), translucentList, 4, 1},
        {"RGBA TGA", "rgba.tga", save([&] { return colourBlocks(32, translucent); }), translucentList, 4, 1},
        {"RGBA TIFF", "rgba.tif", save([&] { return colourBlocks(32, translucent); }), translucentList, 4, 1},
        {"RGBA WebP, lossless", "rgba.webp", save([&] { return colourBlocks(32, translucent); }, WEBP_LOSSLESS),
         translucentList, 4, 1},
        {"32-bit BMP, fourth byte zero", "zeroAlpha.bmp",
         save([&] {
             // A fourth byte that is zero in every pixel has to be taken as unused, not as alpha.
             // The picture is expected opaque with three channels; read as alpha, it would vanish
             // into the grey when blended.
             const Rgba zeroAlpha[4] = {{200, 30, 60, 0}, {20, 180, 90, 0}, {50, 70, 230, 0}, {250, 240, 10, 0}};
             return colourBlocks(32, zeroAlpha);
         }),
         opaqueList, 3, 0},
        {"24-bit BMP", "rgb.bmp", save([&] { return colourBlocks(24, opaque); }), opaqueList, 3, 0},
        {"24-bit TGA", "rgb.tga", save([&] { return colourBlocks(24, opaque); }), opaqueList, 3, 0},
        {"24-bit TGA, RLE", "rgbRle.tga", save([&] { return colourBlocks(24, opaque); }, TARGA_SAVE_RLE), opaqueList, 3,
         0},
        {"24-bit PPM", "rgb.ppm", save([&] { return colourBlocks(24, opaque); }), opaqueList, 3, 0},
        {"24-bit PPM, ASCII", "rgbAscii.ppm", save([&] { return colourBlocks(24, opaque); }, PNM_SAVE_ASCII),
         opaqueList, 3, 0},
        {"24-bit TIFF, LZW", "rgb.tif", save([&] { return colourBlocks(24, opaque); }, TIFF_LZW), opaqueList, 3, 0},
        {"JPEG", "rgb.jpg", save([&] { return colourBlocks(24, opaque); }, JPEG_QUALITYSUPERB), opaqueList, 3, 8},
        {"grey JPEG", "grey.jpg", save([&] { return paletteBlocks(8, greyRamp(false), greyIndices); }),
         greys(0, 70, 180, 255), 1, 4},
        {"WebP, lossy", "rgb.webp", save([&] { return colourBlocks(24, opaque); }, 100), opaqueList, 3, 10},
    };

    // All drawn into one frame, blended over grey: alpha shows, and an opaque
    // file that decoded transparent would show too.
    beginTestFrame(127);
    ofSetColor(255, 255, 255);
    ofEnableAlphaBlending();
    // Sixteen cells of 40 pixels make a row, which leaves 8 pixels of background between pictures
    // of 32. Case 17 starts at (60, 60).
    auto cornerOf = [](size_t i) { return std::pair<int, int>{20 + int(i % 16) * 40, 20 + int(i / 16) * 40}; };
    // Remembers which files could be drawn, so that a failed one is reported once and the second
    // loop does not add four misleading colour errors for its empty cell.
    std::vector<bool> loaded;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string path = dir + "/" + c.file;
        // The image is gone after this turn of the loop. That is fine because it has been drawn by
        // then, and the second loop reads pixels from the frame.
        ofImage image;
        const bool ok = c.write(path) && image.load(path);
        loaded.push_back(ok);
        EXPECT_TRUE(ok) << c.name << ": not written or not loaded";
        if (!ok) continue;
        EXPECT_EQ(image.getWidth(), pictureSide) << c.name;
        EXPECT_EQ(image.getChannels(), c.channels) << c.name;
        image.draw(float(cornerOf(i).first), float(cornerOf(i).second));
    }
    ofDisableAlphaBlending();
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (!loaded[i]) continue;
        const Case& c = cases[i];
        for (int b = 0; b < 4; ++b) {
            // Samples the centre of the block, 8 or 24 pixels in from the picture's corner. Lossy
            // formats smear colours across the block edges, so a probe there would need a far
            // larger tolerance.
            const int x = cornerOf(i).first + (b % 2) * blockSide + blockSide / 2;
            const int y = cornerOf(i).second + (b / 2) * blockSide + blockSide / 2;
            const Rgba want = overGrey(c.expected[size_t(b)]);
            const Rgba got = readPixel(x, y);
            EXPECT_TRUE(near(got, want, c.tolerance))
                << c.name << ", block " << b << ": drawn " << got << ", expected " << want;
        }
    }
    saveFrame("imageLayouts.png");  // in the working folder, to look at
}

// The forms FreeImage alone refuses or shows unlike other viewers, loaded
// and drawn over grey as the viewer does: each as ImageMagick decodes it
// (the grey-and-alpha TGA as it was written, which ImageMagick 6 misreads).
TEST_F(ImageGl, PictureFormsOfOurOwnReadersDrawAsOtherViewersShowThem) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) rgba.insert(rgba.end(), {uint8_t(x * 8), uint8_t(y * 12), 90, uint8_t(30 + x * 7)});
    ASSERT_TRUE(writeImageFile(dir + "/source.png", rgba, 30, 20, 4));
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i * 9), uint8_t(200 - i), uint8_t(i * 4), 255});
    GifImage image{6, 5, 12, 9, {}, false, 0, 0, {}, 8, {}};
    for (int i = 0; i < 12 * 9; ++i) image.indices.push_back(uint8_t(i % 20));
    std::vector<uint8_t> greyAlpha;
    for (int i = 0; i < 25 * 15; ++i) greyAlpha.insert(greyAlpha.end(), {uint8_t(i % 25 * 10), uint8_t(i / 25 * 17)});
    RgbaPixels written{25, 15, {}};
    for (size_t i = 0; i < greyAlpha.size(); i += 2)
        written.rgba.insert(written.rgba.end(), {greyAlpha[i], greyAlpha[i], greyAlpha[i], greyAlpha[i + 1]});

    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::string&)> write;
        bool fromMagick;
    };
    const Case cases[] = {
        {"BMP, version 5, 32-bit with alpha", "v5.bmp",
         [&](const std::string& p) { return magickConvert({dir + "/source.png", "BMP:" + p}); }, true},
        {"GIF, 12 x 9 at +6+5 on a 30 x 24 screen", "screen.gif",
         [&](const std::string& p) { return writeFile(p, gifFile(30, 24, palette, 4, {image})); }, true},
        {"grey-and-alpha TGA, run-length, from the top right", "greyAlpha.tga",
         [&](const std::string& p) { return writeFile(p, greyAlphaTga(25, 15, greyAlpha, true, true, true, 3)); }, false},
        {"grey RLE TGA whose last run overshoots the picture", "overshoot.tga",
         [&](const std::string& p) { return writeFile(p, greyRunLengthTga(1, 200, runsOf(384, 90))); }, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(c.write(path)) << c.name << ": not written";
        const RgbaPixels want = c.fromMagick ? magickDecode(path) : written;
        ASSERT_GT(want.width, 0) << c.name << ": no reference";
        ofImage picture;
        ASSERT_TRUE(picture.load(path)) << c.name;
        ASSERT_EQ(picture.getWidth(), want.width) << c.name;
        ASSERT_EQ(picture.getHeight(), want.height) << c.name;

        beginTestFrame(127);
        ofSetColor(255, 255, 255);
        ofEnableAlphaBlending();
        picture.draw(100, 100);
        ofDisableAlphaBlending();
        const std::vector<Rgba> drawn = readPixels(100, 100, want.width, want.height);
        int wrong = 0;
        std::string first;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                const uint8_t* p = want.at(x, y);
                const Rgba expected = overGrey({p[0], p[1], p[2], p[3]});
                const Rgba got = drawn[size_t(y) * size_t(want.width) + size_t(x)];
                if (near(got, expected, 2)) continue;
                if (wrong++ == 0) {
                    std::ostringstream text;
                    text << "(" << x << ", " << y << ") drawn " << got << ", expected " << expected;
                    first = text.str();
                }
            }
        EXPECT_EQ(wrong, 0) << c.name << ": first at " << first;
        saveFrame(std::string("ownReader-") + c.file + ".png");  // in the working folder, to look at
    }
}

// ---------------------------------------------------------------------------
// Failed loads
// ---------------------------------------------------------------------------

TEST_F(ImageGl, FailedLoadIsSilentAndKeepsThePreviousPicture) {
    const Rgba previousColour{30, 160, 220, 255};
    const std::string previous = dir + "/previous.png";
    ASSERT_TRUE(writeSolidPicture(previous, 24, 18, previousColour));

    // Complete files whose truncated copies are cut from them: a busy
    // picture, so that most of each file is pixel data, not header.
    const Rgba sample[4] = {{200, 30, 60, 255}, {20, 180, 90, 255}, {50, 70, 230, 255}, {250, 240, 10, 255}};
    for (const char* name : {"whole.png", "whole.jpg", "whole.bmp", "whole.tga", "whole.ppm", "whole.webp"})
        ASSERT_TRUE(saveBitmap(busyPicture(), dir + "/" + name)) << name;
    // GIF holds palette pictures, so the 24-bit one is reduced first. The reduced copy is a new
    // bitmap that saveBitmap disposes of, while the source is held by a temporary owner that
    // unloads it at the end of the statement.
    ASSERT_TRUE(saveBitmap(FreeImage_ColorQuantize(freeImageBitmap(busyPicture()).dib, FIQ_WUQUANT), dir + "/whole.gif"));
    ASSERT_TRUE(saveBitmap(busyPicture(), dir + "/whole.tif", TIFF_PACKBITS));
    // Run-length data is cut as well as plain data, because its reader finds the end of the pixels
    // differently: the file size cannot be worked out from the picture's sides.
    ASSERT_TRUE(saveBitmap(busyPicture(), dir + "/wholeRle.tga", TARGA_SAVE_RLE));

    // One texel beyond what the driver reports, so the size cases fit the machine the test runs
    // on. A reported limit of 0 would stop the test here.
    const int tooLong = ofTexture::maxTextureSize() + 1;
    ASSERT_GT(tooLong, 1);
    struct Case {
        const char* name;
        std::function<bool(std::string& path)> make;  // sets the path to load; false on a set-up failure
    };
    auto at = [&](const char* name, std::string& path) {
        path = dir + "/" + name;
        return true;
    };
    auto truncated = [&](const char* whole, const char* part, double fraction, size_t dropped = 0) {
        return [=](std::string& path) {
            return at(part, path) && writeTruncated(dir + "/" + whole, path, fraction, dropped);
        };
    };
    auto text = [&](const char* name, const std::string& content) {
        return [=](std::string& path) { return at(name, path) && writeFile(path, content); };
    };
    // With `renamed` the file is saved under its true extension first, since that chooses the
    // format, and given the misleading name afterwards. The path then points to the new name.
    auto saved = [&](const char* name, std::function<FIBITMAP*()> make, const char* renamed) {
        return [=](std::string& path) {
            if (!at(name, path) || !saveBitmap(make(), path)) return false;
            if (!renamed) return true;
            const std::string savedPath = path;
            return at(renamed, path) && std::rename(savedPath.c_str(), path.c_str()) == 0;
        };
    };
    auto rgba32 = [] {
        const Rgba c[4] = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};
        return colourBlocks(32, c);
    };
    auto floatPicture = [] {
        const float c[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        return floatColourBlocks(c);
    };
    // The cases cover paths that are not plain files, text under picture names, files cut short,
    // formats that are not accepted and sides that are too long. The pipe has no writer, so a
    // loader that simply opened it for reading would wait for ever. The short run-length file
    // holds runs of 128 and 71 pixels, 199 of the 200 needed.
    const Case cases[] = {
        {"empty path", [](std::string& path) { return path.empty(); }},
        {"missing file", [&](std::string& path) { return at("missing.png", path); }},
        {"folder", [&](std::string& path) { return at("folder.png", path) && mkdir(path.c_str(), 0755) == 0; }},
        {"named pipe", [&](std::string& path) { return at("pipe.png", path) && mkfifo(path.c_str(), 0644) == 0; }},
        {"empty file", text("empty.png", "")},
        {"text file named .png", text("notes.png", "these are words, not pixels\n")},
        {"text file named .tga", text("notes.tga", std::string(200, 'x'))},
        {"text file named .ppm", text("notes.ppm", "P6 is how it starts, then nothing\n")},
        {"truncated PNG", truncated("whole.png", "half.png", 0.5)},
        {"PNG without its last byte", truncated("whole.png", "short.png", 0.999)},
        {"truncated JPEG", truncated("whole.jpg", "half.jpg", 0.5)},
        {"truncated BMP", truncated("whole.bmp", "half.bmp", 0.5)},
        {"truncated TGA", truncated("whole.tga", "half.tga", 0.5)},
        {"truncated RLE TGA", truncated("wholeRle.tga", "halfRle.tga", 0.5)},
        // The footer is 26 bytes; 100 less cuts into the last row only.
        {"TGA short of part of its last row", truncated("whole.tga", "lastRow.tga", 1.0, 100)},
        {"truncated PPM", truncated("whole.ppm", "half.ppm", 0.5)},
        {"truncated GIF", truncated("whole.gif", "half.gif", 0.5)},
        {"truncated TIFF", truncated("whole.tif", "half.tif", 0.5)},
        {"truncated WebP", truncated("whole.webp", "half.webp", 0.5)},
        {"RLE TGA whose runs end a pixel short of the picture",
         text("short.tga", greyRunLengthTga(1, 200, runsOf(199, 90)))},
        {"ICO", saved("icon.ico", rgba32, nullptr)},
        {"ICO named .png", saved("icon.ico", rgba32, "icon.png")},
        {"PSD", saved("layers.psd", rgba32, nullptr)},
        {"EXR", saved("light.exr", floatPicture, nullptr)},
        {"wider than the largest texture",
         [&](std::string& path) { return at("wide.png", path) && writeSolidPicture(path, tooLong, 1, sample[0]); }},
        {"taller than the largest texture",
         [&](std::string& path) { return at("tall.png", path) && writeSolidPicture(path, 1, tooLong, sample[0]); }},
    };
    for (const Case& c : cases) {
        std::string path;
        ASSERT_TRUE(c.make(path)) << c.name << ": set-up failed";

        ofImage image;
        // Every case starts from a new image holding the good picture, so what is seen after the
        // failure cannot stem from the case before.
        ASSERT_TRUE(image.load(previous)) << c.name;
        // Starts as true so that the check below fails if the load never ran.
        bool result = true;
        std::string logged;
        // Two captures are nested: the inner one takes what the framework logs, the outer one what
        // libraries write straight to the descriptors. The log has to be copied out inside the
        // action, because its capture ends there.
        const std::string printed = rawOutputOf([&] {
            CapturedOutput log;
            result = image.load(path);
            logged = log.all();
        });
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(logged, "") << c.name;
        EXPECT_EQ(printed, "") << c.name;
        EXPECT_EQ(image.getWidth(), 24) << c.name;
        EXPECT_EQ(image.getHeight(), 18) << c.name;

        // The same load into an image that never held a picture must leave it at width 0, and
        // drawing it must put nothing on the screen.
        ofImage never;
        EXPECT_FALSE(never.load(path)) << c.name << ", into an empty image";
        EXPECT_EQ(never.getWidth(), 0) << c.name << ", into an empty image";

        beginTestFrame(127);
        ofSetColor(255, 255, 255);
        image.draw(200, 100);
        never.draw(400, 100);
        // The previous picture is 24 x 18 at (200, 100), so it covers x 200 to 223 and y 100 to
        // 117. The probes are its two opposite corners and the pixel diagonally past the second
        // one, which would show a change of size.
        EXPECT_EQ(readPixel(200, 100), previousColour) << c.name << ": previous picture's top-left corner";
        EXPECT_EQ(readPixel(223, 117), previousColour) << c.name << ": previous picture's bottom-right corner";
        EXPECT_EQ(readPixel(224, 118), grey127) << c.name << ": just outside the previous picture";
        EXPECT_EQ(readPixel(410, 110), grey127) << c.name << ": the empty image draws nothing";
    }
}

// The budget of a load (ofMaxDecodedBytes) with the viewer's own limits: a
// complete 16384 x 16384 PNG of 5 MB (1.9 GB to load) is refused, silently,
// the previous picture kept; an 8000 x 8000 one (a large scan) loads.
TEST_F(ImageGl, PictureOverTheBudgetIsRefusedAndALargeScanLoads) {
    // The test needs a driver that accepts this side. With a smaller limit the refusal would come
    // from the side check and say nothing about the budget.
    ASSERT_GE(ofTexture::maxTextureSize(), 16384) << "the side limit would refuse the picture first";
    const Rgba previousColour{30, 160, 220, 255};
    ASSERT_TRUE(writeSolidPicture(dir + "/previous.png", 24, 18, previousColour));
    ASSERT_TRUE(writeBlackPng(dir + "/huge.png", 16384, 16384));
    ASSERT_TRUE(writeBlackPng(dir + "/scan.png", 8000, 8000));

    ofImage image;
    ASSERT_TRUE(image.load(dir + "/previous.png"));
    CapturedOutput log;
    EXPECT_FALSE(image.load(dir + "/huge.png"));
    EXPECT_EQ(log.all(), "");
    EXPECT_EQ(image.getWidth(), 24);
    beginTestFrame(127);
    ofSetColor(255, 255, 255);
    image.draw(200, 100);
    EXPECT_EQ(readPixel(200, 100), previousColour);
    EXPECT_EQ(readPixel(223, 117), previousColour);
    EXPECT_EQ(readPixel(224, 118), grey127);

    // The same image object takes the large picture straight after the refusal, which shows that
    // the refusal left it usable.
    ASSERT_TRUE(image.load(dir + "/scan.png"));
    EXPECT_EQ(image.getWidth(), 8000);
    EXPECT_EQ(image.getHeight(), 8000);
    beginTestFrame(127);
    // The 8000 pixels of each side are shrunk to 100, covering x 200 to 299 and y 100 to 199. The
    // picture is black on a grey frame, so a black probe near each end shows that it was really
    // drawn.
    image.draw(200, 100, 100, 100);
    EXPECT_EQ(readPixel(210, 110), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(readPixel(299, 199), (Rgba{0, 0, 0, 255}));
}

// 16000 rows of one grey in 125 runs: fewer bytes of runs than rows, which
// FreeImage's own run-length reader cannot take without reading and writing
// outside its buffers.
TEST_F(ImageGl, RunLengthTgaWithFewerBytesThanRowsDecodes) {
    // The 125 runs take 250 bytes after the header of 18. The driver must accept a texture side of
    // 16000, or the load would be refused for its size.
    ASSERT_TRUE(writeFile(dir + "/tall.tga", greyRunLengthTga(1, 16000, runsOf(16000, 200))));
    ofImage image;
    ASSERT_TRUE(image.load(dir + "/tall.tga"));
    EXPECT_EQ(image.getWidth(), 1);
    EXPECT_EQ(image.getHeight(), 16000);
    EXPECT_EQ(image.getChannels(), 1);
    beginTestFrame(127);
    ofSetColor(255, 255, 255);
    image.draw(100, 100, 20, 400);
    // The picture is stretched over y 100 to 499, so the two probes show rows near its top and
    // near its end; a decode that stopped early would miss the second.
    EXPECT_EQ(readPixel(110, 120), (Rgba{200, 200, 200, 255}));
    EXPECT_EQ(readPixel(110, 480), (Rgba{200, 200, 200, 255}));
}

// A picture that loads replaces the one before, at its own size.
TEST_F(ImageGl, SuccessfulLoadReplacesThePicture) {
    // The second picture is smaller in both directions and of another format. The pixels just
    // outside it lie within the area the first one would cover, so leftovers of the old size or
    // texture would show there.
    const Rgba first{250, 20, 20, 255}, second{20, 20, 250, 255};
    ASSERT_TRUE(writeSolidPicture(dir + "/first.png", 50, 40, first));
    ASSERT_TRUE(writeSolidPicture(dir + "/second.bmp", 20, 10, second));
    ofImage image;
    ASSERT_TRUE(image.load(dir + "/first.png"));
    ASSERT_TRUE(image.load(dir + "/second.bmp"));
    EXPECT_EQ(image.getWidth(), 20);
    EXPECT_EQ(image.getHeight(), 10);
    beginTestFrame(127);
    ofSetColor(255, 255, 255);
    image.draw(100, 100);
    EXPECT_EQ(readPixel(100, 100), second);
    EXPECT_EQ(readPixel(119, 109), second);
    EXPECT_EQ(readPixel(120, 109), grey127);
    EXPECT_EQ(readPixel(119, 110), grey127);
}

// ---------------------------------------------------------------------------
// The texture accessor
// ---------------------------------------------------------------------------

TEST_F(ImageGl, TextureOfAnUnloadedImageWarnsAndReportsNoTexture) {
    // Two messages are expected in this order, one for each accessor of the chain. The call still
    // hands back a usable reference, whose texture number is 0.
    ofImage image;
    CapturedOutput log;
    const ofTextureData& data = image.getTextureReference().getTextureData();
    EXPECT_EQ(log.all(),
              "OF_WARNING: ofImage - getTextureReference - texture is not allocated\n"
              "OF_ERROR: getTextureData() - texture has not been allocated\n");
    EXPECT_EQ(data.textureID, 0u);
    EXPECT_FALSE(data.bAllocated);
}

TEST_F(ImageGl, TextureOfALoadedImageIsQuietAndReal) {
    ASSERT_TRUE(writeQuadrantPicture(dir + "/quadrants.png"));
    ofImage image;
    ASSERT_TRUE(image.load(dir + "/quadrants.png"));
    // The capture begins after the load, so the silence checked here is that of the accessors.
    CapturedOutput log;
    const ofTextureData& data = image.getTextureReference().getTextureData();
    EXPECT_EQ(log.all(), "");
    EXPECT_NE(data.textureID, 0u);
    EXPECT_TRUE(glIsTexture(data.textureID));
    EXPECT_EQ(data.width, quadrantWidth);
    EXPECT_EQ(data.height, quadrantHeight);
}

// A load between frames must not change what the caller has bound or set.
// A baseline JPEG or a plain PNG large enough to come in several strips,
// uploaded strip by strip while it decodes: the texture, read back, holds
// exactly the pixels of the whole-picture decode, every row in its place, in
// both texture kinds.
TEST_F(ImageGl, APictureUploadedInStripsHoldsThePixelsOfTheWholeDecode) {
    struct Case {
        const char* name;
        const char* file;
        int saveFlags;
        int channels;
        bool powerOfTwo;
    };
    const Case cases[] = {
        {"colour JPEG, rectangle texture", "colour.jpg", JPEG_QUALITYGOOD, 3, false},
        {"colour JPEG, power-of-two texture", "colour.jpg", JPEG_QUALITYGOOD, 3, true},
        {"grey JPEG, rectangle texture", "grey.jpg", JPEG_QUALITYGOOD, 1, false},
        {"RGBA PNG, rectangle texture", "rgba.png", PNG_DEFAULT, 4, false},
        {"RGB PNG, power-of-two texture", "rgb.png", PNG_DEFAULT, 3, true},
    };
    const int w = 1100, h = 1300;  // over a megabyte of rows: several strips
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        // The depth follows the channel count. With one channel this is an 8-bit palette picture,
        // so it needs a grey palette in which entry i is grey i before its bytes mean grey values.
        FIBITMAP* dib = FreeImage_Allocate(w, h, c.channels * 8);
        ASSERT_TRUE(dib);
        if (c.channels == 1) {
            RGBQUAD* palette = FreeImage_GetPalette(dib);
            for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        }
        for (int y = 0; y < h; ++y) {
            BYTE* line = FreeImage_GetScanLine(dib, y);
            // The pattern changes from column to column and from row to row, and the product term
            // keeps it from repeating exactly down the picture, so that a row uploaded to the
            // wrong place is noticed.
            for (int x = 0; x < w * c.channels; ++x) line[x] = BYTE((x * 3) ^ (y * 5) ^ (x * y >> 9));
        }
        ASSERT_TRUE(saveBitmap(dib, path, c.saveFlags)) << c.name;
        ofDecodedImage whole;
        // The reference is the decoder's own result, not the bytes made above, because JPEG does
        // not give those back exactly.
        ASSERT_TRUE(ofDecodeImage(path, 16384, whole)) << c.name;

        // The setting is reset right after the load and before the assertion, so a failed load
        // cannot leave it switched on for later textures.
        ofTexture::forcePowerOfTwoForTesting(c.powerOfTwo);
        ofImage image;
        const bool loaded = image.load(path);
        ofTexture::forcePowerOfTwoForTesting(false);
        ASSERT_TRUE(loaded) << c.name;
        ASSERT_EQ(image.getChannels(), c.channels) << c.name;
        const ofTextureData& texture = image.getTextureReference().getTextureData();
        // GL returns the whole texture with its padding, so the buffer is sized by the padded
        // sides. In the power-of-two case that is 2048 x 2048 texels for a picture of 1100 x 1300.
        std::vector<unsigned char> read(size_t(texture.paddedWidth) * size_t(texture.paddedHeight) * size_t(c.channels));
        glBindTexture(texture.textureTarget, texture.textureID);
        // An alignment of 1 makes GL return rows without filler bytes, which the row offsets below
        // rely on. Afterwards GL's default of 4 is set again.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const GLenum format = c.channels == 1 ? GL_LUMINANCE : c.channels == 3 ? GL_RGB : GL_RGBA;
        glGetTexImage(texture.textureTarget, 0, format, GL_UNSIGNED_BYTE, read.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(texture.textureTarget, 0);
        const size_t rowBytes = size_t(w) * size_t(c.channels);
        int wrongRows = 0, firstWrong = -1;
        for (int y = 0; y < h; ++y) {
            // Rows lie a padded width apart, but only the picture's own part is compared. With
            // three channels in a 2048 wide texture, row 2 starts at byte 12288 and 3300 bytes of
            // it count.
            const unsigned char* got = read.data() + size_t(y) * size_t(texture.paddedWidth) * size_t(c.channels);
            if (!std::equal(got, got + rowBytes, whole.pixels.data() + rowBytes * size_t(y))) {
                if (firstWrong < 0) firstWrong = y;
                ++wrongRows;
            }
        }
        EXPECT_EQ(wrongRows, 0) << c.name << ": the first wrong row is " << firstWrong;
    }
}

TEST_F(ImageGl, LoadKeepsTheCallersTextureBindingAndUnpackAlignment) {
    ASSERT_TRUE(writeQuadrantPicture(dir + "/quadrants.png"));
    GLuint callers = 0;
    glGenTextures(1, &callers);
    // The caller's texture is bound to the same target the load uses for a rectangle texture, so a
    // load that does not restore the binding is caught.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, callers);
    // 8 is not GL's default, so a load that sets the alignment back to 4 instead of to the
    // caller's value fails as well.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    ofImage image;
    ASSERT_TRUE(image.load(dir + "/quadrants.png"));
    GLint bound = 0, alignment = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(GLuint(bound), callers);
    EXPECT_EQ(alignment, 8);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDeleteTextures(1, &callers);
}
