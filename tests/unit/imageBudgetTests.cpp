// The budget of bytes a picture load may hold (ofMaxDecodedBytes), at the
// decoder, without OpenGL: a header that declares a huge picture is refused
// before any pixel is decoded, in every accepted format; and where a budget
// is just enough or one byte short, for each kind of buffer a load holds.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "decodedPixels.h"
#include "glTestSupport.h"
#include "tempFolder.h"
#include "ofImageFormats.h"

namespace {

// A picture of w x h of gentle gradients, saved by FreeImage as `path`.
bool savePicture(const std::string& path, int w, int h, int bpp, int flags = 0) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, bpp);
    if (!dib) return false;
    for (int y = 0; y < h; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < w * bpp / 8; ++x) line[x] = BYTE(x * 3 + y * 5);
    }
    if (bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(dib);
        for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    }
    const bool ok = FreeImage_Save(FreeImage_GetFIFFromFilename(path.c_str()), dib, path.c_str(), flags);
    FreeImage_Unload(dib);
    return ok;
}

void putBig(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
}
void putLittle(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The file's header made to declare `side` x `side` pixels; the rest stays.
using headerPatch = std::function<bool(std::string& file, uint32_t side)>;

bool patchJpeg(std::string& f, uint32_t side) {
    for (size_t i = 2; i + 9 < f.size(); ++i)
        if (uint8_t(f[i]) == 0xFF && uint8_t(f[i + 1]) == 0xC0) {  // start of frame, baseline
            putBig(f, i + 5, side, 2);
            putBig(f, i + 7, side, 2);
            return true;
        }
    return false;
}

bool patchTiff(std::string& f, uint32_t side) {
    if (f.compare(0, 2, "II") != 0) return false;
    auto word = [&](size_t at) { return uint32_t(uint8_t(f[at]) | uint8_t(f[at + 1]) << 8); };
    const size_t ifd = word(4) | word(6) << 16;
    int patched = 0;
    for (size_t e = 0; e < word(ifd); ++e) {
        const size_t at = ifd + 2 + e * 12;
        if (word(at) == 256 || word(at) == 257) {  // image width, image length
            putLittle(f, at + 8, side, word(at + 2) == 3 ? 2 : 4);
            ++patched;
        }
    }
    return patched == 2;
}

bool patchWebp(std::string& f, uint32_t side) {
    if (f.compare(12, 4, "VP8L") != 0 || uint8_t(f[20]) != 0x2F) return false;
    uint32_t bits = uint32_t(uint8_t(f[21])) | uint32_t(uint8_t(f[22])) << 8 | uint32_t(uint8_t(f[23])) << 16 |
                    uint32_t(uint8_t(f[24])) << 24;
    bits = (bits & 0xF0000000u) | (side - 1) | (side - 1) << 14;
    putLittle(f, 21, bits, 4);
    return true;
}

}  // namespace

class ImageBudget : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    TempFolder folder;  // removed with everything in it after the test
    const std::string dir = folder.root;
};

// Each file is first decoded as written (16 x 16: the header is read, the
// texture readied, the pixels decoded), then with its header claiming 16384
// x 16384 (16383 for WebP, its largest): far more than the budget, yet
// within the side limit, so only the budget can refuse it, and it must do so
// before the decoder allocates the picture or the caller readies a texture.
TEST_F(ImageBudget, HugeHeaderIsRefusedBeforeDecodingInEveryFormat) {
    const int maxSide = 16384;
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::string& path)> write;
        headerPatch patch;
        uint32_t side;
    };
    auto saved = [](int bpp, int flags = 0) {
        return [=](const std::string& path) { return savePicture(path, 16, 16, bpp, flags); };
    };
    auto bmp = [](std::string& f, uint32_t side) {
        putLittle(f, 18, side, 4);
        putLittle(f, 22, side, 4);
        return true;
    };
    auto png = [](std::string& f, uint32_t side) {
        putBig(f, 16, side, 4);
        putBig(f, 20, side, 4);
        return true;  // the header's checksum no longer matches: still read
    };
    auto tga = [](std::string& f, uint32_t side) {
        putLittle(f, 12, side, 2);
        putLittle(f, 14, side, 2);
        return true;
    };
    auto pnm = [](std::string& f, uint32_t side) {
        const size_t end = f.find("\n255\n");
        if (end == std::string::npos) return false;
        f = "P6\n" + std::to_string(side) + " " + std::to_string(side) + f.substr(end);
        return true;
    };
    auto gif = [](std::string& f, uint32_t side) {
        putLittle(f, 6, side, 2);
        putLittle(f, 8, side, 2);
        const size_t frame = f.find(',', 13);
        if (frame == std::string::npos) return false;
        putLittle(f, frame + 5, side, 2);
        putLittle(f, frame + 7, side, 2);
        return true;
    };
    const Case cases[] = {
        {"PNG", "p.png", saved(24), png, 16384},
        {"JPEG", "p.jpg", saved(24), patchJpeg, 16384},
        {"BMP", "p.bmp", saved(24), bmp, 16384},
        {"TIFF", "p.tif", saved(24, TIFF_NONE), patchTiff, 16384},
        {"TGA, run-length", "p.tga", saved(24, TARGA_SAVE_RLE), tga, 16384},
        {"WebP, lossless", "p.webp", saved(24, WEBP_LOSSLESS), patchWebp, 16383},
        {"PPM", "p.ppm", saved(24), pnm, 16384},
        // GIF has no header-only read: its own check reads the sizes.
        {"GIF", "p.gif", saved(8), gif, 16384},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(c.write(path)) << c.name;
        std::vector<std::vector<int>> promised;
        auto record = [&](int w, int h, int ch) { promised.push_back({w, h, ch}); };

        ofDecodedBitmap small;
        ASSERT_TRUE(decodeAfterHeader(path, maxSide, small, ofMaxDecodedBytes, record)) << c.name << " as written";
        EXPECT_EQ(small.width(), 16) << c.name;
        if (std::string(c.name) != "GIF") {
            ASSERT_EQ(promised.size(), 1u) << c.name << ": the header was not read before the pixels";
            EXPECT_EQ(promised[0][0], 16) << c.name;
        }

        std::string bytes = readFile(path);
        ASSERT_TRUE(c.patch(bytes, c.side)) << c.name << ": header not found";
        ASSERT_TRUE(writeFile(path, bytes));
        promised.clear();
        ofDecodedBitmap huge;
        EXPECT_FALSE(decodeAfterHeader(path, maxSide, huge, ofMaxDecodedBytes, record)) << c.name;
        EXPECT_TRUE(huge.empty()) << c.name;
        EXPECT_TRUE(promised.empty()) << c.name << ": readied a texture for a picture over the budget";
    }
}

// Small, complete pictures decode with a budget of exactly what their load
// holds and fail one byte short: the decoder's bitmap at the file's own
// depth (rows padded to 4 bytes), the 8-bit copy a conversion makes, the
// texture (4 bytes per colour texel, 1 per grey) and the buffers of our own.
TEST_F(ImageBudget, BudgetCountsEveryBufferOfTheLoad) {
    constexpr uint64_t w = 30, h = 20, pixels = w * h;
    auto padded = [](uint64_t rowBytes) { return (rowBytes + 3) / 4 * 4 * h; };
    auto sixteenBit = [&](FREE_IMAGE_TYPE type, const char* name) {
        return [=](const std::string& path) {
            FIBITMAP* dib = FreeImage_AllocateT(type, int(w), int(h));
            if (!dib) return false;
            for (unsigned y = 0; y < h; ++y) std::memset(FreeImage_GetScanLine(dib, int(y)), int(y), FreeImage_GetLine(dib));
            const bool ok = FreeImage_Save(FreeImage_GetFIFFromFilename(name), dib, path.c_str(), 0);
            FreeImage_Unload(dib);
            return ok;
        };
    };
    auto saved = [&](int bpp, int flags = 0) {
        return [=](const std::string& path) { return savePicture(path, int(w), int(h), bpp, flags); };
    };
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::string& path)> write;
        std::function<uint64_t(const std::string& path)> bytes;  // what the load holds
    };
    const Case cases[] = {
        {"RGB PNG: bitmap and texture", "rgb.png", saved(24), [&](auto&) { return padded(w * 3) + pixels * 4; }},
        {"RGBA PNG: bitmap and texture", "rgba.png", saved(32), [&](auto&) { return pixels * 4 + pixels * 4; }},
        {"grey PGM: one byte each", "grey.pgm",
         [&](const std::string& path) {
             std::string pgm = "P5\n30 20\n255\n" + std::string(pixels, '\x80');
             return writeFile(path, pgm);
         },
         [&](auto&) { return padded(w) + pixels; }},
        {"16-bit RGB PNG: bitmap, 8-bit copy, texture", "rgb16.png", sixteenBit(FIT_RGB16, "x.png"),
         [&](auto&) { return padded(w * 6) + padded(w * 3) + pixels * 4; }},
        {"16-bit RGBA TIFF: bitmap, 8-bit copy, texture", "rgba16.tif", sixteenBit(FIT_RGBA16, "x.tif"),
         [&](auto&) { return pixels * 8 + pixels * 4 + pixels * 4; }},
        {"JPEG: bitmap twice (the EXIF turn), texture", "rgb.jpg", saved(24),
         [&](auto&) { return 2 * padded(w * 3) + pixels * 4; }},
        // Its screen in RGBA, a copy for an image to be restored, the texture.
        {"GIF: the screen in RGBA, its copy and the texture", "palette.gif", saved(8),
         [&](auto&) { return pixels * 12; }},
        // The file and its expanded copy, the bitmap, an RGBA copy and texture.
        {"run-length TGA", "rgbRle.tga", saved(24, TARGA_SAVE_RLE),
         [&](const std::string& path) { return readFile(path).size() + 18 + pixels * 3 + padded(w * 3) + pixels * 8; }},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(c.write(path)) << c.name;
        const uint64_t bytes = c.bytes(path);
        ofDecodedBitmap bitmap;
        EXPECT_TRUE(ofDecodeBitmap(path, 16384, bitmap, bytes)) << c.name << " with " << bytes << " bytes";
        EXPECT_EQ(bitmap.width(), int(w)) << c.name;
        ofDecodedBitmap refused;
        EXPECT_FALSE(ofDecodeBitmap(path, 16384, refused, bytes - 1)) << c.name << " with " << bytes - 1 << " bytes";
        ofDecodedImage copied;
        EXPECT_FALSE(ofDecodeImage(path, 16384, copied, bytes - 1)) << c.name << ", copied";
    }
}
