// Decoded bitmaps converted to grey, RGB or RGBA.
#include "ofStandardLayout.h"

#include "ofFormatChecks.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

bool isGrey(FIBITMAP* dib) {
    const FREE_IMAGE_COLOR_TYPE type = FreeImage_GetColorType(dib);
    return type == FIC_MINISBLACK || type == FIC_MINISWHITE;
}

// 32-bit BMPs of the older header versions keep a reserved byte where the
// alpha would be, normally zero: taken as alpha the picture would vanish.
bool hasNoAlphaAtAll(FIBITMAP* dib) {
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    for (unsigned y = 0; y < h; ++y) {
        const BYTE* line = FreeImage_GetScanLine(dib, int(y));
        for (unsigned x = 0; x < w; ++x)
            if (line[x * 4 + FI_RGBA_ALPHA] != 0) return false;
    }
    return true;
}

BYTE unitToByte(float value) {
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 1.0f) return 255;
    return BYTE(std::lround(value * 255.0f));
}

// Float colour (0 to 1, clamped) to 24 or 32 bits; FreeImage's own
// converters do not take float colour.
ofBitmapPtr floatColourToBitmap(FIBITMAP* source, bool alpha) {
    const unsigned w = FreeImage_GetWidth(source), h = FreeImage_GetHeight(source);
    ofBitmapPtr target(FreeImage_Allocate(int(w), int(h), alpha ? 32 : 24));
    if (!target) return nullptr;
    const unsigned step = alpha ? 4 : 3;
    for (unsigned y = 0; y < h; ++y) {
        const float* from = reinterpret_cast<const float*>(FreeImage_GetScanLine(source, int(y)));
        BYTE* to = FreeImage_GetScanLine(target.get(), int(y));
        for (unsigned x = 0; x < w; ++x, from += step, to += step) {
            to[FI_RGBA_RED] = unitToByte(from[0]);
            to[FI_RGBA_GREEN] = unitToByte(from[1]);
            to[FI_RGBA_BLUE] = unitToByte(from[2]);
            if (alpha) to[FI_RGBA_ALPHA] = unitToByte(from[3]);
        }
    }
    return target;
}

// Float grey (0 to 1, clamped) to 8 bits, as float colour is taken.
template <typename sample>
ofBitmapPtr floatGreyToBitmap(FIBITMAP* source) {
    const unsigned w = FreeImage_GetWidth(source), h = FreeImage_GetHeight(source);
    ofBitmapPtr target(FreeImage_Allocate(int(w), int(h), 8));
    if (!target) return nullptr;
    RGBQUAD* ramp = FreeImage_GetPalette(target.get());
    for (int i = 0; i < 256; ++i) ramp[i].rgbRed = ramp[i].rgbGreen = ramp[i].rgbBlue = BYTE(i);
    for (unsigned y = 0; y < h; ++y) {
        const sample* from = reinterpret_cast<const sample*>(FreeImage_GetScanLine(source, int(y)));
        BYTE* to = FreeImage_GetScanLine(target.get(), int(y));
        for (unsigned x = 0; x < w; ++x) to[x] = unitToByte(float(from[x]));
    }
    return target;
}

}  // namespace

bool ofFitsSide(FIBITMAP* dib, int maxSide) {
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    return w > 0 && h > 0 && w <= unsigned(maxSide) && h <= unsigned(maxSide);
}

ofLayoutPlan ofPlanLayout(FIBITMAP* dib, FREE_IMAGE_FORMAT format) {
    const bool pixels = FreeImage_HasPixels(dib);
    switch (FreeImage_GetImageType(dib)) {
        case FIT_BITMAP: {
            const unsigned bpp = FreeImage_GetBPP(dib);
            if (bpp == 32) {
                if (format == FIF_BMP && (!pixels || hasNoAlphaAtAll(dib))) return {3, true};
                return {4, false};
            }
            if (FreeImage_IsTransparent(dib)) return {4, true};  // a palette with transparent entries
            if (bpp <= 8 && isGrey(dib))                          // maps inverted and short grey ramps too
                return {1, !(bpp == 8 && FreeImage_GetColorType(dib) == FIC_MINISBLACK)};
            return {3, bpp != 24};
        }
        case FIT_UINT16:  // 16-bit grey: the high byte
            return {1, true};
        case FIT_RGB16:
        case FIT_RGBF:
            return {3, true};
        case FIT_RGBA16:
        case FIT_RGBAF:
            return {4, true};
        case FIT_INT16:
        case FIT_UINT32:
        case FIT_INT32:
        case FIT_FLOAT:
        case FIT_DOUBLE:
        case FIT_COMPLEX:
            return {1, true};
        default:
            return {};
    }
}

// Everything a load of `dib` holds at once, as ofMaxDecodedBytes counts it;
// `ownBytes` are buffers of our own.
uint64_t ofLoadBytes(FIBITMAP* dib, const ofLayoutPlan& plan, bool turnedCopy, uint64_t ownBytes) {
    const uint64_t w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    ofLoadCost cost;
    cost.ownBuffers = ownBytes;
    cost.decoded = uint64_t(FreeImage_GetPitch(dib)) * h;
    cost.turnedCopy = turnedCopy;
    cost.converted = plan.converts ? ofBitmapBytes(w, h, unsigned(plan.channels) * 8) : 0;
    cost.texture = ofTextureBytes(w, h, plan.channels);
    return cost.total();
}

// The decoded picture in the layout `plan` names; null when it cannot be
// converted. A picture already in that layout is handed back as it is: a
// copy of 24 megapixels costs more than the decode of many files.
ofBitmapPtr ofToStandardLayout(ofBitmapPtr decoded, const ofLayoutPlan& plan) {
    FIBITMAP* source = decoded.get();
    if (plan.channels == 0) return nullptr;
    if (!plan.converts) return decoded;
    switch (FreeImage_GetImageType(source)) {
        case FIT_BITMAP:
            return ofBitmapPtr(plan.channels == 1   ? FreeImage_ConvertToGreyscale(source)
                          : plan.channels == 3 ? FreeImage_ConvertTo24Bits(source)
                                               : FreeImage_ConvertTo32Bits(source));
        case FIT_UINT16:
            return ofBitmapPtr(FreeImage_ConvertTo8Bits(source));
        case FIT_RGB16:
            return ofBitmapPtr(FreeImage_ConvertTo24Bits(source));
        case FIT_RGBA16:
            return ofBitmapPtr(FreeImage_ConvertTo32Bits(source));
        case FIT_RGBF:
            return floatColourToBitmap(source, false);
        case FIT_RGBAF:
            return floatColourToBitmap(source, true);
        case FIT_FLOAT:
            return floatGreyToBitmap<float>(source);
        case FIT_DOUBLE:
            return floatGreyToBitmap<double>(source);
        default:
            // Measurements of unknown range: stretched from their least to
            // their greatest value.
            return ofBitmapPtr(FreeImage_ConvertToStandardType(source, TRUE));
    }
}

// Rows top down, red first, tightly packed.
bool ofCopyPixels(const ofDecodedBitmap& bitmap, ofDecodedImage& out) {
    const int w = bitmap.width(), h = bitmap.height(), channels = bitmap.channels();
    const size_t rowBytes = size_t(w) * size_t(channels);
    try {
        out.pixels.assign(rowBytes * size_t(h), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        const BYTE* from = bitmap.topRow() + bitmap.rowStride() * y;
        unsigned char* to = out.pixels.data() + rowBytes * size_t(y);
        if (channels == 1) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        if (channels == 3) {
            for (int x = 0; x < w; ++x, from += 3, to += 3) {
                to[0] = from[FI_RGBA_RED];
                to[1] = from[FI_RGBA_GREEN];
                to[2] = from[FI_RGBA_BLUE];
            }
        } else {
            for (int x = 0; x < w; ++x, from += 4, to += 4) {
                to[0] = from[FI_RGBA_RED];
                to[1] = from[FI_RGBA_GREEN];
                to[2] = from[FI_RGBA_BLUE];
                to[3] = from[FI_RGBA_ALPHA];
            }
        }
    }
    out.width = w;
    out.height = h;
    out.channels = channels;
    return true;
}
