// TIFF of 64-bit floating-point samples, grey or RGB (one sample or three a
// pixel, in one plane or one a sample, in strips), taken to run from 0 to 1:
// FreeImage reads 32-bit floats but refuses 64-bit ones. Each sample is
// clamped to 0 to 1 and rounded to 8 bits. Read through libtiff, which
// FreeImage brings into the process anyway; and what a TIFF's samples are,
// for the refusal of forms that are not shown.
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ofBitmapOwner.h"
#include "ofPictureReaders.h"

namespace {

struct tiffInput {
    const ofReaderInput* source;
    uint64_t at;
};

tmsize_t readTiff(thandle_t handle, void* buffer, tmsize_t count) {
    tiffInput& in = *static_cast<tiffInput*>(handle);
    if (count <= 0 || in.at >= in.source->size) return 0;
    const size_t got = size_t(std::min<uint64_t>(uint64_t(count), in.source->size - in.at));
    if (!in.source->readAt(in.at, buffer, got)) return 0;
    in.at += got;
    return tmsize_t(got);
}
tmsize_t writeTiff(thandle_t, void*, tmsize_t) { return 0; }
toff_t seekTiff(thandle_t handle, toff_t offset, int whence) {
    tiffInput& in = *static_cast<tiffInput*>(handle);
    const uint64_t base = whence == SEEK_CUR ? in.at : whence == SEEK_END ? in.source->size : 0;
    in.at = base + offset;
    return in.at;
}
int closeTiff(thandle_t) { return 0; }
toff_t sizeTiff(thandle_t handle) { return static_cast<tiffInput*>(handle)->source->size; }
int mapTiff(thandle_t, void**, toff_t*) { return 0; }
void unmapTiff(thandle_t, void*, toff_t) {}

struct tiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using tiffPtr = std::unique_ptr<TIFF, tiffCloser>;

tiffPtr openTiff(tiffInput& in) {
    return tiffPtr(TIFFClientOpen("picture", "rm", &in, readTiff, writeTiff, seekTiff, closeTiff, sizeTiff, mapTiff,
                                  unmapTiff));
}

struct floatLayout {
    uint32_t width = 0, height = 0;
    uint16_t samples = 0;
    bool planes = false;  ///< one plane a sample
};

bool readLayout(TIFF* tif, floatLayout& out) {
    uint16_t bits = 0, format = 0, photometric = 0, planar = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &out.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &out.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &out.height))
        return false;
    out.planes = planar == PLANARCONFIG_SEPARATE;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && out.samples == 1;
    const bool rgb = photometric == PHOTOMETRIC_RGB && out.samples == 3;
    return bits == 64 && format == SAMPLEFORMAT_IEEEFP && (grey || rgb) && !TIFFIsTiled(tif) && out.width > 0 &&
           out.height > 0;
}

bool takesTiff(const ofReaderInput& source) {
    tiffInput in{&source, 0};
    tiffPtr tif = openTiff(in);
    floatLayout layout;
    return tif && readLayout(tif.get(), layout);
}

bool readTiffHeader(const ofReaderInput& source, ofPictureHeader& out) {
    tiffInput in{&source, 0};
    tiffPtr tif = openTiff(in);
    floatLayout layout;
    if (!tif || !readLayout(tif.get(), layout)) return false;
    out.width = int(std::min<uint32_t>(layout.width, 1u << 30));
    out.height = int(std::min<uint32_t>(layout.height, 1u << 30));
    out.channels = layout.samples;
    out.loadBytes = ofBitmapBytes(layout.width, layout.height, layout.samples * 8u) +
                    ofTextureBytes(layout.width, layout.height, layout.samples) + uint64_t(TIFFScanlineSize64(tif.get()));
    return true;
}

BYTE unitToByte(double value) {
    if (!(value > 0.0)) return 0;  // NaN too
    return value >= 1.0 ? 255 : BYTE(std::lround(value * 255.0));
}

FIBITMAP* decodeTiff(const ofReaderInput& source) {
    tiffInput in{&source, 0};
    tiffPtr tif = openTiff(in);
    floatLayout layout;
    if (!tif || !readLayout(tif.get(), layout)) return nullptr;
    std::vector<double> line;
    try {
        line.resize(size_t(TIFFScanlineSize64(tif.get()) + 7) / 8);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const size_t perPixel = layout.planes ? 1 : layout.samples;
    if (line.size() < size_t(layout.width) * perPixel) return nullptr;
    ofBitmapPtr dib(FreeImage_Allocate(int(layout.width), int(layout.height), layout.samples * 8));
    if (!dib) return nullptr;
    static const int rgbOrder[3] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
    for (uint16_t plane = 0; plane < (layout.planes ? layout.samples : 1); ++plane) {
        for (uint32_t y = 0; y < layout.height; ++y) {
            if (TIFFReadScanline(tif.get(), line.data(), y, plane) < 0) return nullptr;
            BYTE* to = FreeImage_GetScanLine(dib.get(), int(layout.height - 1 - y));
            for (uint32_t x = 0; x < layout.width; ++x) {
                if (layout.samples == 1) {
                    to[x] = unitToByte(line[x]);
                } else if (layout.planes) {
                    to[x * 3 + rgbOrder[plane]] = unitToByte(line[x]);
                } else {
                    for (int c = 0; c < 3; ++c) to[x * 3 + rgbOrder[c]] = unitToByte(line[x * 3 + c]);
                }
            }
        }
    }
    return dib.release();
}

}  // namespace

std::string ofTiffUnsupportedSamples(const ofReaderInput& source, bool readerFailed) {
    tiffInput in{&source, 0};
    tiffPtr tif = openTiff(in);
    if (!tif) return "";
    uint16_t bits = 0, format = 0, samples = 0, photometric = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    const bool floats = format == SAMPLEFORMAT_IEEEFP;
    // FreeImage takes half floats for integers and 64-bit floats with alpha
    // for grey: shown so they would be wrong. Any other form but plain
    // unsigned samples that its reader refuses is one it does not take.
    const bool readWrongly = floats && ((bits != 32 && bits != 64) || (bits == 64 && samples != 1 && samples != 3));
    const bool plain = (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID) && bits <= 16;
    if (!readWrongly && (!readerFailed || plain)) return "";
    const char* kind = floats                                 ? "floating-point"
                       : format == SAMPLEFORMAT_INT           ? "signed integer"
                       : format == SAMPLEFORMAT_COMPLEXINT    ? "complex integer"
                       : format == SAMPLEFORMAT_COMPLEXIEEEFP ? "complex floating-point"
                                                              : "unsigned integer";
    const char* colours = photometric == PHOTOMETRIC_MINISWHITE   ? "grey (white is zero)"
                          : photometric == PHOTOMETRIC_MINISBLACK ? "grey"
                          : photometric == PHOTOMETRIC_RGB        ? "RGB"
                          : photometric == PHOTOMETRIC_PALETTE    ? "palette"
                          : photometric == PHOTOMETRIC_SEPARATED  ? "CMYK"
                          : photometric == PHOTOMETRIC_YCBCR      ? "YCbCr"
                          : photometric == PHOTOMETRIC_CIELAB     ? "CIE Lab"
                                                                  : "of another kind";
    return std::string("a TIFF of ") + std::to_string(bits) + "-bit " + kind + " samples, " +
           std::to_string(samples) + " a pixel, " + colours;
}

const ofPictureReader ofTiffFloatReader = {"TIFF, 64-bit floating-point samples", FIF_TIFF, takesTiff, readTiffHeader,
                                           decodeTiff};
