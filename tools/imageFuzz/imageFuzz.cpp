// imageFuzz: checks that the image formats the viewer accepts survive
// damaged files. It writes seed files of every accepted format in several
// layouts, mutates them with a fixed seed (bit flips, byte replacements,
// truncation, duplicated chunks, or a few of these at once) and decodes each
// mutated file in a child process as the viewer's decoder process does
// (the header, then the rows one by one or the whole picture), under a
// time limit. It prints, per format, how many files decoded, failed cleanly,
// crashed (the child died of a signal) or hung (killed at the time limit),
// and keeps every file that crashed or hung.
//
// With --rejected it does the same for formats the viewer refuses (ICO, PSD,
// EXR, JPEG 2000, XPM), loaded by FreeImage directly, to show why they are
// refused. Run it again whenever FreeImage changes; the list it checks is
// in pictures/decode/ofFormatChecks.cpp.
//
//   imageFuzz [--files N] [--jobs J] [--seed S] [--timeout SECONDS]
//             [--memory MB] [--keep DIR] [--rejected] [--formats A,B,...]
//
// --formats mutates only the seeds of the named rows of the report (for
// example --formats "BMP v4/5,GIF scr,TGA g+a", the forms the decoder reads
// with readers of its own).
//
// Reads and writes outside a buffer that do not crash show under valgrind,
// which follows the children: a child with such an error exits with status
// 99 and is counted as crashed.
//   valgrind -q --undef-value-errors=no --error-exitcode=99 imageFuzz --timeout 60 --memory 0
#include <FreeImage.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ofImageFormats.h"
#include "ofPictureFile.h"
#include "pictureWriters.h"

namespace {

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

struct options {
    int filesPerFormat = 1500;
    int jobs = 8;
    uint64_t seed = 20240601;
    int timeoutSeconds = 10;
    int memoryMegabytes = 2048;  // per child; 0 for no limit
    int maxSide = 16384;         // as the viewer's card allows
    std::string keepDir = "imageFuzzFindings";
    bool rejected = false;
    std::string formats;  // comma-separated rows of the report; empty for all
};

bool parseOptions(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--rejected") {
            o.rejected = true;
        } else if (arg == "--files" && (v = value())) {
            o.filesPerFormat = std::atoi(v);
        } else if (arg == "--jobs" && (v = value())) {
            o.jobs = std::atoi(v);
        } else if (arg == "--seed" && (v = value())) {
            o.seed = std::strtoull(v, nullptr, 10);
        } else if (arg == "--timeout" && (v = value())) {
            o.timeoutSeconds = std::atoi(v);
        } else if (arg == "--memory" && (v = value())) {
            o.memoryMegabytes = std::atoi(v);
        } else if (arg == "--keep" && (v = value())) {
            o.keepDir = v;
        } else if (arg == "--formats" && (v = value())) {
            o.formats = std::string(",") + v + ",";
        } else {
            std::fprintf(stderr,
                         "usage: imageFuzz [--files N] [--jobs J] [--seed S] [--timeout SECONDS] [--memory MB] "
                         "[--keep DIR] [--rejected] [--formats A,B,...]\n");
            return false;
        }
    }
    return o.filesPerFormat > 0 && o.jobs > 0 && o.timeoutSeconds > 0;
}

// ---------------------------------------------------------------------------
// Seeds
// ---------------------------------------------------------------------------

using bytes = std::vector<unsigned char>;

struct seedFile {
    std::string format;     // the row of the report
    std::string layout;     // what the seed is
    std::string extension;  // kept by the mutated copies
    bytes content;
    bool accepted;          // decoded through the viewer's decoder, or by FreeImage directly
};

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
// grey-and-alpha TGA. Written byte by byte.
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
        GifImage g{left + image, top, w, h, {}, interlaced, delay, disposal, {}};
        for (int i = 0; i < w * h; ++i) g.indices.push_back(uint8_t((i * 7 + image) % 40));
        images.push_back(g);
    }
    const std::string gif = gifFile(screenW, screenH, palette, transparent ? 3 : -1, images);
    return bytes(gif.begin(), gif.end());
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
        {"GIF scr", "offset, transparent", "gif", gifOnScreen(64, 50, 9, 7, seedWidth, seedHeight, true, false)},
        {"GIF scr", "offset, interlaced", "gif", gifOnScreen(50, 40, 0, 3, seedWidth, seedHeight, false, true)},
        {"GIF scr", "past the screen", "gif", gifOnScreen(20, 20, 5, 5, seedWidth, seedHeight, false, false)},
        {"GIF scr", "zero-size first image", "gif", gifOnScreen(30, 20, 2, 2, 0, 0, false, false)},
        {"GIF scr", "blocks composed, to the background", "gif",
         gifOnScreen(70, 40, 1, 2, seedWidth, seedHeight, true, false, 0, 2)},
        {"GIF scr", "blocks composed, to the previous", "gif",
         gifOnScreen(70, 40, 3, 0, seedWidth, seedHeight, false, true, 0, 3)},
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

// ---------------------------------------------------------------------------
// Mutations
// ---------------------------------------------------------------------------

enum mutationKind { bitFlips, byteReplacements, truncation, chunkDuplication, combined, mutationKinds };
const char* const mutationNames[] = {"flip", "replace", "truncate", "duplicate", "combined"};

using randomSource = std::mt19937_64;

// FNV-1a, so that a format's files are the same on every platform.
uint64_t nameHash(const std::string& name) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : name) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

size_t anyPosition(randomSource& random, size_t size, bool preferHeader) {
    // Half of the changes go to the first 64 bytes, where the headers that
    // steer a reader lie.
    const size_t range = preferHeader && size > 64 && random() % 2 == 0 ? 64 : size;
    return size_t(random() % range);
}

void mutateOnce(bytes& data, mutationKind kind, randomSource& random) {
    if (data.empty()) return;
    switch (kind) {
        case bitFlips:
            for (int n = 1 + int(random() % 8); n > 0; --n)
                data[anyPosition(random, data.size(), true)] ^= BYTE(1u << (random() % 8));
            break;
        case byteReplacements: {
            static const BYTE interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
            for (int n = 1 + int(random() % 16); n > 0; --n) {
                const size_t at = anyPosition(random, data.size(), true);
                data[at] = random() % 2 ? interesting[random() % std::size(interesting)] : BYTE(random());
            }
            break;
        }
        case truncation:
            data.resize(size_t(random() % data.size()));
            break;
        case chunkDuplication: {
            const size_t from = size_t(random() % data.size());
            const size_t length = 1 + size_t(random() % std::min<size_t>(256, data.size() - from));
            const bytes chunk(data.begin() + long(from), data.begin() + long(from + length));
            const size_t to = size_t(random() % (data.size() + 1));
            data.insert(data.begin() + long(to), chunk.begin(), chunk.end());
            break;
        }
        default:
            break;
    }
}

// libpng refuses any chunk whose checksum is wrong, so nearly every mutated
// PNG would stop there; with the checksums made right again the mutations
// reach the decoder behind them.
void repairPngChecksums(bytes& data) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < 8 || std::memcmp(data.data(), signature, 8) != 0) return;
    for (size_t at = 8; at + 12 <= data.size();) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        if (length > data.size() - at - 12) return;
        const uint32_t crc = uint32_t(crc32(0, &data[at + 4], uInt(length + 4)));
        for (int i = 0; i < 4; ++i) data[at + 8 + length + size_t(i)] = BYTE(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

bytes mutated(const bytes& seed, mutationKind kind, randomSource& random) {
    bytes data = seed;
    if (kind == combined) {
        for (int n = 2 + int(random() % 3); n > 0; --n) mutateOnce(data, mutationKind(random() % combined), random);
    } else {
        mutateOnce(data, kind, random);
    }
    if (random() % 2) repairPngChecksums(data);  // half of them; the checksum test is worth keeping too
    return data;
}

// ---------------------------------------------------------------------------
// Decoding in a child process
// ---------------------------------------------------------------------------

enum outcome { decoded, failedCleanly, crashed, hung };

// What an unrestricted loader does: the format by content, else by name.
bool loadDirectly(const std::string& path) {
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return false;
    FIBITMAP* dib = FreeImage_Load(format, path.c_str(), 0);
    if (!dib) return false;
    FreeImage_Unload(dib);
    return true;
}

void quiet(FREE_IMAGE_FORMAT, const char*) {}

// As the decoder process decodes an accepted picture: its header, then the
// rows one by one where the picture decodes so (a baseline JPEG, a plain
// PNG), else the whole picture at once.
bool decodeAsTheDecoderDoes(const std::string& path, int maxSide) {
    ofPictureDecode decode;
    if (!decode.readHeader(ofOpenPictureFile(path), path, maxSide, ofMaxDecodedBytes)) return false;
    if (!decode.decodesRowByRow()) {
        ofDecodedBitmap bitmap;
        return bool(decode.decodePixels(bitmap));
    }
    const ofPicturePromise& promise = decode.promise();
    const size_t stride = size_t(promise.width) * size_t(promise.channels);
    std::vector<unsigned char> rows(stride * size_t(promise.height));
    return bool(decode.decodeRows(rows.data(), stride, [](int) { return true; }));
}

[[noreturn]] void decodeInChild(const std::string& path, bool accepted, const options& o) {
    alarm(unsigned(o.timeoutSeconds));
    if (o.memoryMegabytes > 0) {
        const rlim_t limit = rlim_t(o.memoryMegabytes) * 1024 * 1024;
        const rlimit memory{limit, limit};
        setrlimit(RLIMIT_AS, &memory);
    }
    // Decoders' own messages (libtiff writes to standard error) would bury the report.
    if (FILE* nothing = std::freopen("/dev/null", "w", stderr)) (void)nothing;
    bool ok = false;
    if (accepted) {
        ok = decodeAsTheDecoderDoes(path, o.maxSide);
    } else {
        FreeImage_SetOutputMessage(quiet);
        ok = loadDirectly(path);
    }
    _exit(ok ? 0 : 1);
}

outcome outcomeOf(int status, int& signalNumber) {
    signalNumber = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? decoded : WEXITSTATUS(status) == 1 ? failedCleanly : crashed;
    signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return signalNumber == SIGALRM ? hung : crashed;
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

struct tally {
    int files = 0, counts[4] = {0, 0, 0, 0};
    int truncatedButDecoded = 0;
};

struct job {
    std::string format, layout, path, keptName;
    mutationKind kind;
    bool accepted;
    bytes content;
};

bool writeFile(const std::string& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), long(content.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    if (!parseOptions(argc, argv, o)) return 2;
    FreeImage_SetOutputMessage(quiet);

    const std::vector<seedFile> seeds = makeSeeds(o.rejected);
    std::vector<std::string> formats;
    std::map<std::string, std::vector<const seedFile*>> seedsOf;
    for (const seedFile& seed : seeds) {
        if (!o.formats.empty() && o.formats.find("," + seed.format + ",") == std::string::npos) continue;
        if (seedsOf[seed.format].empty()) formats.push_back(seed.format);
        seedsOf[seed.format].push_back(&seed);
    }

    char pattern[] = "/tmp/imageFuzz-XXXXXX";
    const char* workDir = mkdtemp(pattern);
    if (!workDir) {
        std::perror("imageFuzz: temporary folder");
        return 2;
    }
    if (mkdir(o.keepDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror("imageFuzz: folder for kept files");
        return 2;
    }

    // Every seed must decode before its mutations mean anything.
    for (const seedFile& seed : seeds) {
        const std::string path = std::string(workDir) + "/seed." + seed.extension;
        ofDecodedImage image;
        const bool ok = writeFile(path, seed.content) &&
                        (seed.accepted ? ofDecodeImage(path, o.maxSide, image) : loadDirectly(path));
        if (!ok) std::printf("note: the %s %s seed does not decode unchanged\n", seed.format.c_str(), seed.layout.c_str());
        unlink(path.c_str());
    }

    std::printf("imageFuzz: %d mutated files per format, seed %llu, %d jobs, %d s limit, %d MB per child\n",
                o.filesPerFormat, static_cast<unsigned long long>(o.seed), o.jobs, o.timeoutSeconds,
                o.memoryMegabytes);
    std::fflush(stdout);

    std::map<std::string, tally> tallies;
    std::map<pid_t, job> running;
    int slot = 0;
    auto reap = [&](bool block) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, block ? 0 : WNOHANG);
        if (pid <= 0) return false;
        auto it = running.find(pid);
        if (it == running.end()) return true;
        const job& done = it->second;
        int signalNumber = 0;
        const outcome result = outcomeOf(status, signalNumber);
        tally& t = tallies[done.format];
        ++t.files;
        ++t.counts[result];
        if (result == decoded && done.kind == truncation) ++t.truncatedButDecoded;
        if (result == crashed || result == hung) {
            const std::string kept = o.keepDir + "/" + done.keptName;
            writeFile(kept, done.content);
            std::printf("%s: %s (%s %s, %s mutation) kept as %s\n", done.format.c_str(),
                        result == hung ? "hung" : signalNumber ? strsignal(signalNumber) : "odd exit status",
                        done.format.c_str(), done.layout.c_str(), mutationNames[done.kind], kept.c_str());
            std::fflush(stdout);
        }
        unlink(done.path.c_str());
        running.erase(it);
        return true;
    };

    for (const std::string& format : formats) {
        const std::vector<const seedFile*>& family = seedsOf[format];
        for (int i = 0; i < o.filesPerFormat; ++i) {
            // Each file's mutation depends on the seed, its format and its
            // number only, so any file can be made again alone.
            randomSource random(o.seed ^ (nameHash(format) * 0x9E3779B97F4A7C15ull) ^ uint64_t(i));
            const seedFile& seed = *family[size_t(i) % family.size()];
            const mutationKind kind = mutationKind(random() % mutationKinds);
            job next{format, seed.layout, std::string(workDir) + "/" + std::to_string(slot++) + "." + seed.extension,
                     format + "-" + std::to_string(i) + "-" + mutationNames[kind] + "." + seed.extension,
                     kind, seed.accepted, mutated(seed.content, kind, random)};
            if (!writeFile(next.path, next.content)) {
                std::fprintf(stderr, "imageFuzz: cannot write %s\n", next.path.c_str());
                return 2;
            }
            while (int(running.size()) >= o.jobs) reap(true);
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("imageFuzz: fork");
                return 2;
            }
            if (pid == 0) decodeInChild(next.path, next.accepted, o);
            running.emplace(pid, std::move(next));
        }
    }
    while (!running.empty()) reap(true);
    rmdir(workDir);

    std::printf("\n%-6s %-9s %7s %7s %8s %8s %6s %22s\n", "format", "decoder", "files", "decoded", "failed", "crashed",
                "hung", "truncated yet decoded");
    tally all;
    for (const std::string& format : formats) {
        const tally& t = tallies[format];
        std::printf("%-6s %-9s %7d %7d %8d %8d %6d %22d\n", format.c_str(),
                    seedsOf[format].front()->accepted ? "viewer" : "FreeImage", t.files, t.counts[decoded],
                    t.counts[failedCleanly], t.counts[crashed], t.counts[hung], t.truncatedButDecoded);
        if (seedsOf[format].front()->accepted) {
            all.files += t.files;
            for (int k = 0; k < 4; ++k) all.counts[k] += t.counts[k];
            all.truncatedButDecoded += t.truncatedButDecoded;
        }
    }
    std::printf("%-6s %-9s %7d %7d %8d %8d %6d %22d\n", "all", "viewer", all.files, all.counts[decoded],
                all.counts[failedCleanly], all.counts[crashed], all.counts[hung], all.truncatedButDecoded);
    return all.counts[crashed] + all.counts[hung] == 0 ? 0 : 1;
}
