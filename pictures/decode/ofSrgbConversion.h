// Pictures that carry a colour profile, converted to sRGB as they decode,
// by Little CMS: a camera's Adobe RGB or a phone's Display P3 shown as
// sRGB would look dull or shifted.
//
// Only RGB profiles on colour pixels are applied, with the perceptual
// intent (for the usual matrix profiles the same as relative colorimetric).
// A profile that is broken, of another colour space (grey, CMYK, Lab), or
// that is sRGB itself (it maps every colour to itself) leaves the pixels as
// they are: a profile never refuses a picture.
#pragma once
#include <cstddef>

class ofSrgbConversion {
public:
    /// The conversion for 8-bit pixels of `channels` (3 or 4, alpha last)
    /// in the order `blueFirst` says; inactive for anything it cannot or
    /// need not convert, no profile (null, 0 bytes) among them.
    ofSrgbConversion(const void* profile, size_t bytes, int channels, bool blueFirst);
    /// The conversion from `source` to `target` (Little CMS profiles, both
    /// kept by the caller), always active unless Little CMS refuses it.
    ofSrgbConversion(void* source, void* target, int channels, bool blueFirst);
    ~ofSrgbConversion();
    ofSrgbConversion(const ofSrgbConversion&) = delete;
    ofSrgbConversion& operator=(const ofSrgbConversion&) = delete;

    /// Whether convert changes anything.
    bool active() const { return transform != nullptr; }
    /// Converts `count` rows of `width` pixels from `top`, `stride` bytes
    /// apart, in place (alpha kept).
    void convert(unsigned char* top, long stride, int width, int count) const;

private:
    void* transform = nullptr;
};
