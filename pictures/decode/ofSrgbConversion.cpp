// Colour profiles to sRGB with Little CMS.
#include "ofSrgbConversion.h"

#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace {

// A profile whose transform to sRGB moves no colour of a grid over the
// cube by more than a rounding step is sRGB, whatever its bytes say: its
// pixels are left as they are, as for a picture without a profile.
bool mapsToItself(cmsHTRANSFORM transform) {
    constexpr int steps = 17;
    std::vector<uint8_t> grid;
    grid.reserve(steps * steps * steps * 3);
    for (int r = 0; r < steps; ++r)
        for (int g = 0; g < steps; ++g)
            for (int b = 0; b < steps; ++b)
                grid.insert(grid.end(), {uint8_t(r * 255 / (steps - 1)), uint8_t(g * 255 / (steps - 1)),
                                         uint8_t(b * 255 / (steps - 1))});
    std::vector<uint8_t> mapped(grid.size());
    cmsDoTransform(transform, grid.data(), mapped.data(), cmsUInt32Number(grid.size() / 3));
    for (size_t i = 0; i < grid.size(); ++i) {
        const int difference = int(grid[i]) - int(mapped[i]);
        if (difference > 1 || difference < -1) return false;
    }
    return true;
}

cmsUInt32Number pixelFormat(int channels, bool blueFirst) {
    return channels == 4 ? (blueFirst ? TYPE_BGRA_8 : TYPE_RGBA_8) : (blueFirst ? TYPE_BGR_8 : TYPE_RGB_8);
}

}  // namespace

ofSrgbConversion::ofSrgbConversion(void* source, void* target, int channels, bool blueFirst) {
    if (!source || !target || (channels != 3 && channels != 4)) return;
    const cmsUInt32Number format = pixelFormat(channels, blueFirst);
    transform = cmsCreateTransform(source, format, target, format, INTENT_PERCEPTUAL,
                                   channels == 4 ? cmsFLAGS_COPY_ALPHA : 0);
}

ofSrgbConversion::ofSrgbConversion(const void* profile, size_t bytes, int channels, bool blueFirst) {
    if (!profile || bytes < 128 || bytes > (size_t(1) << 26) || (channels != 3 && channels != 4)) return;
    cmsHPROFILE source = cmsOpenProfileFromMem(profile, cmsUInt32Number(bytes));
    if (!source) return;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (srgb && cmsGetColorSpace(source) == cmsSigRgbData) {
        cmsHTRANSFORM probe = cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        const bool needed = probe && !mapsToItself(probe);
        if (probe) cmsDeleteTransform(probe);
        if (needed) {
            const cmsUInt32Number format = pixelFormat(channels, blueFirst);
            transform = cmsCreateTransform(source, format, srgb, format, INTENT_PERCEPTUAL,
                                           channels == 4 ? cmsFLAGS_COPY_ALPHA : 0);
        }
    }
    if (srgb) cmsCloseProfile(srgb);
    cmsCloseProfile(source);
}

ofSrgbConversion::~ofSrgbConversion() {
    if (transform) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
}

void ofSrgbConversion::convert(unsigned char* top, long stride, int width, int count) const {
    if (!transform || width <= 0) return;
    for (int y = 0; y < count; ++y) {
        unsigned char* row = top + stride * y;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), row, row, cmsUInt32Number(width));
    }
}
