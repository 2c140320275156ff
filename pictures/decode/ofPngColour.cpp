// A PNG's colour chunks, read and applied (see ofPngColour.h).
#include "ofPngColour.h"

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ofPngRows.h"
#include "ofSrgbConversion.h"

namespace {

uint32_t bigEndian32(const unsigned char* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

struct colourChunks {
    bool cicp = false, iccp = false, srgb = false, gama = false, chrm = false;
    unsigned char cicpData[4] = {};
    uint32_t gamma = 0;
    uint32_t chromaticities[8] = {};
};

// The chunks up to the first IDAT; the first of each kind counts.
colourChunks readChunks(const ofReaderInput& source) {
    colourChunks found;
    uint64_t at = 8;  // past the signature
    for (int chunks = 0; chunks < 4096; ++chunks) {
        unsigned char head[8];
        if (!source.readAt(at, head, sizeof head)) break;
        const uint32_t length = bigEndian32(head);
        const char* type = reinterpret_cast<const char*>(head + 4);
        if (std::memcmp(type, "IDAT", 4) == 0) break;
        unsigned char data[32];
        const bool small = length <= sizeof data && source.readAt(at + 8, data, length);
        if (std::memcmp(type, "cICP", 4) == 0 && small && length == 4 && !found.cicp) {
            found.cicp = true;
            std::memcpy(found.cicpData, data, 4);
        } else if (std::memcmp(type, "iCCP", 4) == 0) {
            found.iccp = true;
        } else if (std::memcmp(type, "sRGB", 4) == 0) {
            found.srgb = true;
        } else if (std::memcmp(type, "gAMA", 4) == 0 && small && length == 4 && !found.gama) {
            found.gamma = bigEndian32(data);
            found.gama = found.gamma > 0;
        } else if (std::memcmp(type, "cHRM", 4) == 0 && small && length == 32 && !found.chrm) {
            found.chrm = true;
            for (int i = 0; i < 8; ++i) found.chromaticities[i] = bigEndian32(data + 4 * i);
        }
        at += 8 + uint64_t(length) + 4;
    }
    return found;
}

cmsCIExyY whitePoint(const double* xy) { return {xy[0], xy[1], 1.0}; }
cmsCIExyYTRIPLE primaries(const double* xy) {
    return {{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
}

// sRGB's primaries and white, as cHRM would give them.
const double srgbXy[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
const double displayP3Xy[8] = {0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060};

cmsHPROFILE rgbProfile(const double* xy, cmsToneCurve* curve) {
    if (!curve) return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyY white = whitePoint(xy);
    const cmsCIExyYTRIPLE rgb = primaries(xy + 2);
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &rgb, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

void convertWith(cmsHPROFILE source, cmsHPROFILE target, unsigned char* top, long stride, int width, int height,
                 int channels, bool blueFirst) {
    if (source && target) {
        const ofSrgbConversion conversion(source, target, channels, blueFirst);
        conversion.convert(top, stride, width, height);
    }
    if (source) cmsCloseProfile(source);
    if (target) cmsCloseProfile(target);
}

// v shown as v^(1/(2.2 g)) in every colour channel.
void applyGamma(double gamma, unsigned char* top, long stride, int width, int height, int channels) {
    unsigned char table[256];
    const double exponent = 1.0 / (2.2 * gamma);
    for (int v = 0; v < 256; ++v) table[v] = (unsigned char)std::lround(255.0 * std::pow(v / 255.0, exponent));
    const int colours = channels == 4 ? 3 : channels;
    for (int y = 0; y < height; ++y) {
        unsigned char* p = top + stride * y;
        for (int x = 0; x < width; ++x, p += channels)
            for (int c = 0; c < colours; ++c) p[c] = table[p[c]];
    }
}

}  // namespace

ofPngColour ofReadPngColour(const ofReaderInput& source) {
    ofPngColour colour;
    const colourChunks chunks = readChunks(source);
    // Code points of colours we show: BT.709 primaries or Display P3's, with
    // sRGB's transfer, RGB (no matrix); others (HDR) are left to the chunks
    // after, which a file that carries them keeps for readers like this one.
    if (chunks.cicp && chunks.cicpData[1] == 13 && chunks.cicpData[2] == 0) {
        if (chunks.cicpData[0] == 1) return colour;
        if (chunks.cicpData[0] == 12) {
            colour.how = ofPngColour::kind::displayP3;
            return colour;
        }
    }
    if (chunks.iccp) {
        if (ofReadPngProfile(source, colour.profile)) colour.how = ofPngColour::kind::profile;
        return colour;
    }
    if (chunks.srgb || !chunks.gama) return colour;
    colour.gamma = chunks.gamma / 100000.0;
    colour.how = ofPngColour::kind::gamma;
    bool sound = chunks.chrm;
    for (int i = 0; i < 8 && sound; ++i) {
        colour.xy[i] = chunks.chromaticities[i] / 100000.0;
        sound = colour.xy[i] > 0 && colour.xy[i] < 1;
    }
    if (sound) colour.how = ofPngColour::kind::chromaticities;
    return colour;
}

void ofApplyPngColour(const ofPngColour& colour, unsigned char* top, long stride, int width, int height, int channels,
                      bool blueFirst) {
    using kind = ofPngColour::kind;
    const bool rgb = channels == 3 || channels == 4;
    switch (colour.how) {
        case kind::asStored:
            return;
        case kind::profile: {
            const ofSrgbConversion toSrgb(colour.profile.data(), colour.profile.size(), channels, blueFirst);
            if (toSrgb.active()) toSrgb.convert(top, stride, width, height);
            return;
        }
        case kind::displayP3: {
            if (!rgb) return;
            // sRGB's own curve, in Little CMS's parametric form 4.
            const double srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
            convertWith(rgbProfile(displayP3Xy, cmsBuildParametricToneCurve(nullptr, 4, srgbCurve)),
                        cmsCreate_sRGBProfile(), top, stride, width, height, channels, blueFirst);
            return;
        }
        case kind::chromaticities:
            if (rgb) {
                convertWith(rgbProfile(colour.xy, cmsBuildGamma(nullptr, 1.0 / colour.gamma)),
                            rgbProfile(srgbXy, cmsBuildGamma(nullptr, 2.2)), top, stride, width, height, channels,
                            blueFirst);
                return;
            }
            [[fallthrough]];
        case kind::gamma:
            applyGamma(colour.gamma, top, stride, width, height, channels);
            return;
    }
}
