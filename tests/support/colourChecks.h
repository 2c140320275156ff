// Colour comparisons for pixel checks on screenshots, read-back frames and
// picture files, and a pixel written out for failure messages.
#pragma once
#include <cstdlib>
#include <string>

#include "pictureFiles.h"

/// Every channel of `p` within `tolerance` of (r, g, b).
inline bool near(const Rgba& p, int r, int g, int b, int tolerance = 2) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
inline bool near(const Rgba& p, const Rgba& want, int tolerance = 2) { return near(p, want.r, want.g, want.b, tolerance); }
/// `p` is the grey `level`, give or take `tolerance` in each channel.
inline bool isGrey(const Rgba& p, int level, int tolerance = 2) { return near(p, level, level, level, tolerance); }

/// "(r, g, b)".
inline std::string describe(const Rgba& p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}
