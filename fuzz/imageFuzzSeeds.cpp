// The seed files of the image-reader mutation run: pictures FreeImage writes
// in every layout of every format, and the forms our own readers take,
// written byte by byte.
#include "imageFuzzSeeds.h"

#include <FreeImage.h>

#include <cstdio>
#include <functional>

#include "pictureWriters.h"

namespace {

constexpr int seedWidth = 45, seedHeight = 37;

FIBITMAP* colourPicture(int bpp) {
    FIBITMAP* dib = FreeImage_Allocate(seedWidth, seedHeight, bpp);
    if (!dib) return nullptr;
    const int step = bpp / 8;
    for (int y = 0; y < seedHeight; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < seedWidth; ++x) {
            BYTE* p = line + x * step;
            p[FI_RGBA_RED] = BYTE(x * 5);
            p[FI_RGBA_GREEN] = BYTE(y * 6);
            p[FI_RGBA_BLUE] = BYTE((x * y) & 0xFF);
            if (step == 4) p[FI_RGBA_ALPHA] = BYTE(255 - x * 3);
        }
    }
    return dib;
}

// Icons must be square.
FIBITMAP* iconPicture(int bpp) {
    FIBITMAP* colour = colourPicture(24);
    FIBITMAP* square = colour ? FreeImage_Rescale(colour, 32, 32, FILTER_BOX) : nullptr;
    if (colour) FreeImage_Unload(colour);
    if (!square || bpp == 24) return square;
    FIBITMAP* result = bpp == 8 ? FreeImage_ColorQuantize(square, FIQ_WUQUANT) : FreeImage_ConvertTo32Bits(square);
    FreeImage_Unload(square);
    return result;
}

FIBITMAP* converted(FIBITMAP* source, const std::function<FIBITMAP*(FIBITMAP*)>& convert) {
    FIBITMAP* result = source ? convert(source) : nullptr;
    if (source) FreeImage_Unload(source);
    return result;
}

FIBITMAP* greyPicture() { return converted(colourPicture(24), FreeImage_ConvertToGreyscale); }
FIBITMAP* palettePicture() {
    return converted(colourPicture(24), [](FIBITMAP* d) { return FreeImage_ColorQuantize(d, FIQ_WUQUANT); });
}
FIBITMAP* palette4Picture() {
    return converted(palettePicture(), FreeImage_ConvertTo4Bits);
}
FIBITMAP* transparentPalettePicture() {
    FIBITMAP* dib = palettePicture();
    if (dib) {
        BYTE table[256];
        for (int i = 0; i < 256; ++i) table[i] = BYTE(i < 8 ? i * 30 : 255);
        FreeImage_SetTransparencyTable(dib, table, 256);
    }
    return dib;
}
FIBITMAP* blackWhitePicture() {
    return converted(greyPicture(), [](FIBITMAP* d) { return FreeImage_Threshold(d, 128); });
}
FIBITMAP* typedPicture(FREE_IMAGE_TYPE type) {
    const int bpp = type == FIT_UINT16 ? 8 : type == FIT_RGB16 ? 24 : type == FIT_RGBF ? 24 : 32;
    FIBITMAP* source = bpp == 8 ? greyPicture() : colourPicture(bpp);
    return converted(source, [type](FIBITMAP* d) { return FreeImage_ConvertToType(d, type, TRUE); });
}

// Saves `dib` (and frees it) in `format`; empty when FreeImage cannot.
// The picture with a colour profile (Adobe RGB, from colord's profiles)
// attached, for the writers that keep one; as it is when the file is missing.
FIBITMAP* profiled(FIBITMAP* dib) {
    FILE* file = std::fopen("/usr/share/color/icc/colord/AdobeRGB1998.icc", "rb");
    if (!file || !dib) {
        if (file) std::fclose(file);
        return dib;
    }
    bytes profile(1 << 16);
    profile.resize(std::fread(profile.data(), 1, profile.size(), file));
    std::fclose(file);
    FreeImage_CreateICCProfile(dib, profile.data(), long(profile.size()));
    return dib;
}

bytes encode(FIBITMAP* dib, FREE_IMAGE_FORMAT format, int flags) {
    bytes out;
    if (!dib) return out;
    FIMEMORY* memory = FreeImage_OpenMemory();
    if (memory && FreeImage_SaveToMemory(format, dib, memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        if (FreeImage_AcquireMemory(memory, &data, &size)) out.assign(data, data + size);
    }
    if (memory) FreeImage_CloseMemory(memory);
    FreeImage_Unload(dib);
    return out;
}

std::string asciiPnm(char kind) {
    std::string text = std::string("P") + kind + "\n# a comment\n" + std::to_string(seedWidth) + " " +
                       std::to_string(seedHeight) + "\n";
    if (kind != '1') text += "255\n";
    for (int y = 0; y < seedHeight; ++y) {
        for (int x = 0; x < seedWidth; ++x) {
            if (kind == '1') text += ((x ^ y) & 4) ? "1 " : "0 ";
            if (kind == '2') text += std::to_string((x * 5) & 0xFF) + " ";
            if (kind == '3') text += std::to_string((x * 5) & 0xFF) + " " + std::to_string((y * 6) & 0xFF) + " 7 ";
        }
        text += "\n";
    }
    return text;
}

// Forms that FreeImage does not write, for the decoder's own readers: BMP
// with a version 4 or 5 header, GIF images placed on a larger screen, and
// grey-and-alpha TGA; and the forms read by our own readers since (BMP with
// the 40-, 52- and 56-byte headers, GIF animations, wide LZW codes and
// images without data, colour-mapped TGA, 64-bit float TIFF). Written byte
// by byte.
void putLittle(bytes& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(BYTE((value >> (8 * i)) & 0xFF));
}

// A BMP with an information header of `infoSize` bytes (108 or 124).
bytes bmpInfoFile(uint32_t infoSize, int bpp, uint32_t compression, const uint32_t (&masks)[4], bool topDown) {
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    const uint32_t stride = uint32_t((seedWidth * bpp + 31) / 32 * 4);
    bytes pixels;
    if (compression == 1) {  // run-length, 8 bits: a run and a literal packet a row
        for (int y = 0; y < seedHeight; ++y) {
            pixels.insert(pixels.end(), {BYTE(20), BYTE(y * 5)});
            const int literal = seedWidth - 20;
            pixels.insert(pixels.end(), {0, BYTE(literal)});
            for (int x = 0; x < literal; ++x) pixels.push_back(BYTE(x * 7 + y));
            if (literal % 2) pixels.push_back(0);
            pixels.insert(pixels.end(), {0, 0});
        }
        pixels.insert(pixels.end(), {0, 1});
    } else {
        for (int y = 0; y < seedHeight; ++y) {
            bytes row(stride, 0);
            for (int x = 0; x < seedWidth; ++x) {
                const uint32_t value = uint32_t(x * 5) | uint32_t(y * 6) << 8 | uint32_t(x * y) << 16 | uint32_t(255 - x * 3) << 24;
                if (bpp == 1) row[size_t(x / 8)] |= BYTE(((x ^ y) & 1) << (7 - x % 8));
                for (int b = 0; b < bpp / 8; ++b) row[size_t(x * bpp / 8 + b)] = BYTE(value >> (8 * b));
            }
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    bytes out = {'B', 'M'};
    const uint32_t offset = 14 + infoSize + uint32_t(colours) * 4;
    putLittle(out, offset + uint32_t(pixels.size()), 4);
    putLittle(out, 0, 4);
    putLittle(out, offset, 4);
    putLittle(out, infoSize, 4);
    putLittle(out, uint32_t(seedWidth), 4);
    putLittle(out, uint32_t(topDown ? -seedHeight : seedHeight), 4);
    putLittle(out, 1, 2);
    putLittle(out, uint32_t(bpp), 2);
    putLittle(out, compression, 4);
    putLittle(out, uint32_t(pixels.size()), 4);
    putLittle(out, 2835, 4);
    putLittle(out, 2835, 4);
    putLittle(out, uint32_t(colours), 4);
    putLittle(out, 0, 4);
    for (uint32_t mask : masks) putLittle(out, mask, 4);
    putLittle(out, 0x73524742, 4);  // sRGB
    out.resize(14 + infoSize, 0);   // end points, gamma, intent and profile left zero
    for (int i = 0; i < colours; ++i) out.insert(out.end(), {BYTE(i * 3), BYTE(255 - i), BYTE(i), 0});
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A GIF of a larger screen whose first image (of `w` x `h`, at left, top) is
// followed by a second, one place to the right, each with `delay` and
// `disposal` (a first image without a delay is composed with the second).
bytes gifOnScreen(int screenW, int screenH, int left, int top, int w, int h, bool transparent, bool interlaced,
                  int delay = 10, int disposal = 0) {
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), 255});
    std::vector<GifImage> images;
    for (int image = 0; image < 2; ++image) {
        GifImage g{left + image, top, w, h, {}, interlaced, delay, disposal, {}, 8, {}};
        for (int i = 0; i < w * h; ++i) g.indices.push_back(uint8_t((i * 7 + image) % 40));
        images.push_back(g);
    }
    const std::string gif = gifFile(screenW, screenH, palette, transparent ? 3 : -1, images);
    return bytes(gif.begin(), gif.end());
}

// A BMP of the seed's size through the test fixtures' writer: `bpp` 16 or
// 32 bits of gradients, the alpha byte (or nibble) varying.
bytes bmpSeed(uint32_t infoBytes, int bpp, uint32_t compression, const std::vector<uint32_t>& masks) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < seedHeight; ++y)
        for (int x = 0; x < seedWidth; ++x)
            pixels.push_back(bpp == 16 ? uint32_t(x * 1400 + y * 37) & 0xFFFF
                                       : uint32_t(x * 5) | uint32_t(y * 6) << 8 | uint32_t(x * y) << 16 | uint32_t(255 - x * 3) << 24);
    const std::string bmp = bmpFile(seedWidth, seedHeight, infoBytes, bpp, compression, masks, pixels);
    return bytes(bmp.begin(), bmp.end());
}

// A GIF of the seed's size: two images with no delay, as a looping
// animation or with a minimum code size of 11; or an image of no size
// without any data before one that fills the screen.
bytes gifSeed(bool loops, int minimumCodeSize, bool emptyFirst) {
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), 255});
    std::vector<GifImage> images;
    for (int image = 0; image < 2; ++image) {
        GifImage g{image * 3, image, seedWidth - 3, seedHeight - 1, {}, false, 0, 0, {}, minimumCodeSize, {}};
        for (int i = 0; i < g.width * g.height; ++i) g.indices.push_back(uint8_t((i * 7 + image) % 90));
        images.push_back(g);
    }
    std::string gif = gifFile(seedWidth, seedHeight, palette, loops ? 3 : -1, images, loops);
    if (emptyFirst) {
        const size_t firstControl = gif.find("!\xF9");
        gif.insert(firstControl, std::string(",\x02\0\x02\0\0\0\0\0\0", 10));  // 0 x 0 at (2, 2), no data
    }
    return bytes(gif.begin(), gif.end());
}

// A colour-mapped TGA of the seed's size whose map of 40 entries starts at
// index 4; indices run past it at both ends.
bytes colourMapSeed(bool alpha) {
    std::vector<Rgba> map;
    for (int i = 0; i < 40; ++i) map.push_back({uint8_t(i * 6), uint8_t(255 - i * 5), uint8_t(i * i), uint8_t(100 + i * 3)});
    std::vector<uint8_t> indices;
    for (int i = 0; i < seedWidth * seedHeight; ++i) indices.push_back(uint8_t(i % 48));
    const std::string tga = colourMappedTga(seedWidth, seedHeight, map, 4, alpha, indices);
    return bytes(tga.begin(), tga.end());
}

// A TIFF of 64-bit floats from 0 to a little over 1, grey or RGB (in one
// plane or three).
bytes floatTiffSeed(int samples, bool planes) {
    std::string values;
    for (int i = 0; i < seedWidth * seedHeight * samples; ++i) {
        const double v = (i % 101) / 95.0;
        values.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    const std::string tiff = tiffFile(seedWidth, seedHeight, samples, 64, 3, planes, values);
    return bytes(tiff.begin(), tiff.end());
}

// A grey-and-alpha TGA, plain (type 3) or run-length (type 11), stored from
// the corner `descriptor` names.
bytes greyAlphaSeed(bool runLength, BYTE descriptor) {
    std::vector<uint8_t> greyAlpha;
    for (int y = 0; y < seedHeight; ++y)
        for (int x = 0; x < seedWidth; ++x)
            greyAlpha.insert(greyAlpha.end(), {uint8_t(x < 20 && runLength ? y * 6 : x * 5), uint8_t(x < 20 && runLength ? 255 : x * 7)});
    const std::string tga = greyAlphaTga(seedWidth, seedHeight, greyAlpha, runLength, descriptor & 0x10, descriptor & 0x20);
    return bytes(tga.begin(), tga.end());
}

}  // namespace

std::vector<seedFile> makeSeeds(bool withRejected) {
    struct recipe {
        const char* format;
        const char* layout;
        const char* extension;
        FREE_IMAGE_FORMAT fif;
        std::function<FIBITMAP*()> make;
        int flags;
        bool accepted;
    };
    const recipe recipes[] = {
        {"PNG", "24-bit", "png", FIF_PNG, [] { return colourPicture(24); }, 0, true},
        {"PNG", "RGBA", "png", FIF_PNG, [] { return colourPicture(32); }, 0, true},
        {"PNG", "8-bit palette", "png", FIF_PNG, palettePicture, 0, true},
        {"PNG", "4-bit palette", "png", FIF_PNG, palette4Picture, 0, true},
        {"PNG", "palette with transparency", "png", FIF_PNG, transparentPalettePicture, 0, true},
        {"PNG", "8-bit grey", "png", FIF_PNG, greyPicture, 0, true},
        {"PNG", "1-bit", "png", FIF_PNG, blackWhitePicture, 0, true},
        {"PNG", "16-bit grey", "png", FIF_PNG, [] { return typedPicture(FIT_UINT16); }, 0, true},
        {"PNG", "16-bit RGB", "png", FIF_PNG, [] { return typedPicture(FIT_RGB16); }, 0, true},
        {"PNG", "16-bit RGBA", "png", FIF_PNG, [] { return typedPicture(FIT_RGBA16); }, 0, true},
        {"PNG", "interlaced", "png", FIF_PNG, [] { return colourPicture(24); }, PNG_INTERLACED, true},
        {"PNG", "colour profile", "png", FIF_PNG, [] { return profiled(colourPicture(32)); }, 0, true},
        {"JPEG", "baseline", "jpg", FIF_JPEG, [] { return colourPicture(24); }, 0, true},
        {"JPEG", "progressive", "jpg", FIF_JPEG, [] { return colourPicture(24); }, JPEG_PROGRESSIVE, true},
        {"JPEG", "grey", "jpg", FIF_JPEG, greyPicture, 0, true},
        {"JPEG", "4:4:4", "jpg", FIF_JPEG, [] { return colourPicture(24); }, JPEG_SUBSAMPLING_444, true},
        {"JPEG", "colour profile", "jpg", FIF_JPEG, [] { return profiled(colourPicture(24)); }, 0, true},
        {"JPEG", "progressive, colour profile", "jpg", FIF_JPEG, [] { return profiled(colourPicture(24)); },
         JPEG_PROGRESSIVE, true},
        {"BMP", "24-bit", "bmp", FIF_BMP, [] { return colourPicture(24); }, 0, true},
        {"BMP", "32-bit", "bmp", FIF_BMP, [] { return colourPicture(32); }, 0, true},
        {"BMP", "8-bit palette", "bmp", FIF_BMP, palettePicture, 0, true},
        {"BMP", "4-bit palette", "bmp", FIF_BMP, palette4Picture, 0, true},
        {"BMP", "1-bit", "bmp", FIF_BMP, blackWhitePicture, 0, true},
        {"BMP", "16-bit 565", "bmp", FIF_BMP,
         [] { return converted(colourPicture(24), FreeImage_ConvertTo16Bits565); }, 0, true},
        {"GIF", "8-bit", "gif", FIF_GIF, palettePicture, 0, true},
        {"GIF", "4-bit", "gif", FIF_GIF, palette4Picture, 0, true},
        {"GIF", "1-bit", "gif", FIF_GIF, blackWhitePicture, 0, true},
        {"GIF", "transparent entry", "gif", FIF_GIF, transparentPalettePicture, 0, true},
        {"TIFF", "uncompressed", "tif", FIF_TIFF, [] { return colourPicture(24); }, TIFF_NONE, true},
        {"TIFF", "LZW", "tif", FIF_TIFF, [] { return colourPicture(24); }, TIFF_LZW, true},
        {"TIFF", "PackBits palette", "tif", FIF_TIFF, palettePicture, TIFF_PACKBITS, true},
        {"TIFF", "deflate RGBA", "tif", FIF_TIFF, [] { return colourPicture(32); }, TIFF_ADOBE_DEFLATE, true},
        {"TIFF", "16-bit RGB", "tif", FIF_TIFF, [] { return typedPicture(FIT_RGB16); }, 0, true},
        {"TIFF", "16-bit RGBA", "tif", FIF_TIFF, [] { return typedPicture(FIT_RGBA16); }, 0, true},
        {"TIFF", "16-bit grey", "tif", FIF_TIFF, [] { return typedPicture(FIT_UINT16); }, 0, true},
        {"TIFF", "float RGB", "tif", FIF_TIFF, [] { return typedPicture(FIT_RGBF); }, 0, true},
        {"TIFF", "CCITT G4", "tif", FIF_TIFF, blackWhitePicture, TIFF_CCITTFAX4, true},
        {"TIFF", "JPEG", "tif", FIF_TIFF, [] { return colourPicture(24); }, TIFF_JPEG, true},
        {"TGA", "24-bit", "tga", FIF_TARGA, [] { return colourPicture(24); }, 0, true},
        {"TGA", "32-bit", "tga", FIF_TARGA, [] { return colourPicture(32); }, 0, true},
        {"TGA", "8-bit palette", "tga", FIF_TARGA, palettePicture, 0, true},
        {"TGA", "RLE 24-bit", "tga", FIF_TARGA, [] { return colourPicture(24); }, TARGA_SAVE_RLE, true},
        {"TGA", "RLE 32-bit", "tga", FIF_TARGA, [] { return colourPicture(32); }, TARGA_SAVE_RLE, true},
        {"TGA", "RLE 8-bit palette", "tga", FIF_TARGA, palettePicture, TARGA_SAVE_RLE, true},
        {"WebP", "lossy", "webp", FIF_WEBP, [] { return colourPicture(24); }, 0, true},
        {"WebP", "lossless RGBA", "webp", FIF_WEBP, [] { return colourPicture(32); }, WEBP_LOSSLESS, true},
        {"WebP", "lossy, colour profile", "webp", FIF_WEBP, [] { return profiled(colourPicture(24)); }, 0, true},
        {"PNM", "P6", "ppm", FIF_PPMRAW, [] { return colourPicture(24); }, 0, true},
        {"PNM", "P5", "pgm", FIF_PGMRAW, greyPicture, 0, true},
        {"PNM", "P4", "pbm", FIF_PBMRAW, blackWhitePicture, 0, true},
        {"ICO", "32-bit", "ico", FIF_ICO, [] { return iconPicture(32); }, 0, false},
        {"ICO", "8-bit palette", "ico", FIF_ICO, [] { return iconPicture(8); }, 0, false},
        {"PSD", "24-bit", "psd", FIF_PSD, [] { return colourPicture(24); }, 0, false},
        {"PSD", "32-bit", "psd", FIF_PSD, [] { return colourPicture(32); }, 0, false},
        {"EXR", "float RGB", "exr", FIF_EXR, [] { return typedPicture(FIT_RGBF); }, 0, false},
        {"EXR", "float RGB, PIZ", "exr", FIF_EXR, [] { return typedPicture(FIT_RGBF); }, EXR_PIZ, false},
        {"J2K", "24-bit", "j2k", FIF_J2K, [] { return colourPicture(24); }, 0, false},
        {"JP2", "24-bit", "jp2", FIF_JP2, [] { return colourPicture(24); }, 0, false},
        {"XPM", "8-bit palette", "xpm", FIF_XPM, palettePicture, 0, false},
    };
    std::vector<seedFile> seeds;
    for (const recipe& r : recipes) {
        if (!r.accepted && !withRejected) continue;
        bytes content = encode(r.make(), r.fif, r.flags);
        if (content.empty()) {
            std::fprintf(stderr, "imageFuzz: FreeImage could not write the %s %s seed; left out\n", r.format, r.layout);
            continue;
        }
        seeds.push_back({r.format, r.layout, r.extension, std::move(content), r.accepted});
    }
    const uint32_t noMasks[4] = {0, 0, 0, 0}, argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                   rgb565[4] = {0xF800, 0x07E0, 0x001F, 0}, argb4444[4] = {0x0F00, 0x00F0, 0x000F, 0xF000};
    const struct {
        const char* format;
        const char* layout;
        const char* extension;
        bytes content;
    } ownForms[] = {
        {"BMP v4/5", "v5 24-bit", "bmp", bmpInfoFile(124, 24, 0, noMasks, false)},
        {"BMP v4/5", "v5 32-bit bit fields with alpha", "bmp", bmpInfoFile(124, 32, 3, argb, false)},
        {"BMP v4/5", "v4 16-bit 5-6-5, top down", "bmp", bmpInfoFile(108, 16, 3, rgb565, true)},
        {"BMP v4/5", "v5 16-bit 4-4-4-4", "bmp", bmpInfoFile(124, 16, 3, argb4444, false)},
        {"BMP v4/5", "v5 8-bit palette, run-length", "bmp", bmpInfoFile(124, 8, 1, noMasks, false)},
        {"BMP v4/5", "v4 1-bit", "bmp", bmpInfoFile(108, 1, 0, noMasks, false)},
        {"BMP v3", "56-byte 32-bit bit fields with alpha", "bmp", bmpSeed(56, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
        {"BMP v3", "52-byte 16-bit 5-6-5", "bmp", bmpSeed(52, 16, 3, {0xF800, 0x07E0, 0x001F})},
        {"BMP v3", "40-byte 32-bit, no masks", "bmp", bmpSeed(40, 32, 0, {})},
        {"BMP v3", "40-byte 32-bit alpha bit fields", "bmp", bmpSeed(40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
        {"GIF scr", "offset, transparent", "gif", gifOnScreen(64, 50, 9, 7, seedWidth, seedHeight, true, false)},
        {"GIF scr", "offset, interlaced", "gif", gifOnScreen(50, 40, 0, 3, seedWidth, seedHeight, false, true)},
        {"GIF scr", "past the screen", "gif", gifOnScreen(20, 20, 5, 5, seedWidth, seedHeight, false, false)},
        {"GIF scr", "zero-size first image", "gif", gifOnScreen(30, 20, 2, 2, 0, 0, false, false)},
        {"GIF scr", "blocks composed, to the background", "gif",
         gifOnScreen(70, 40, 1, 2, seedWidth, seedHeight, true, false, 0, 2)},
        {"GIF scr", "blocks composed, to the previous", "gif",
         gifOnScreen(70, 40, 3, 0, seedWidth, seedHeight, false, true, 0, 3)},
        {"GIF anim", "looping animation", "gif", gifSeed(true, 8, false)},
        {"GIF anim", "minimum code size 11", "gif", gifSeed(false, 11, false)},
        {"GIF anim", "zero-size image without data", "gif", gifSeed(false, 8, true)},
        {"TGA map", "colour map from 4, 24-bit", "tga", colourMapSeed(false)},
        {"TGA map", "colour map from 4, 32-bit", "tga", colourMapSeed(true)},
        {"TIFF f64", "grey", "tif", floatTiffSeed(1, false)},
        {"TIFF f64", "RGB, a plane a sample", "tif", floatTiffSeed(3, true)},
        {"TGA g+a", "plain, bottom left", "tga", greyAlphaSeed(false, 0x08)},
        {"TGA g+a", "plain, top right", "tga", greyAlphaSeed(false, 0x38)},
        {"TGA g+a", "run-length, top left", "tga", greyAlphaSeed(true, 0x28)},
    };
    for (const auto& form : ownForms) seeds.push_back({form.format, form.layout, form.extension, form.content, true});
    for (char kind : {'1', '2', '3'}) {
        const std::string text = asciiPnm(kind);
        const char* extension = kind == '1' ? "pbm" : kind == '2' ? "pgm" : "ppm";
        seeds.push_back({"PNM", std::string("P") + kind, extension, bytes(text.begin(), text.end()), true});
    }
    return seeds;
}
