// The blend formulas, written once more independently of the shader.
#include "blendReference.h"

#include <algorithm>
#include <cmath>

namespace {

// Zero is tested first, so a = 0 with b = 1 gives 0; the second test then keeps the divisor above
// zero.
double colorDodge(double a, double b) {
    if (a == 0.0) return 0.0;
    if (b >= 1.0) return 1.0;
    return std::min(1.0, a / (1.0 - b));
}

// Here a = 1 wins over b = 0, so that pair gives 1 and the division never sees a zero b.
double colorBurn(double a, double b) {
    if (a >= 1.0) return 1.0;
    if (b <= 0.0) return 0.0;
    return 1.0 - std::min(1.0, (1.0 - a) / b);
}

double hardLight(double a, double b) {
    return b <= 0.5 ? 2.0 * a * b : 1.0 - 2.0 * (1.0 - a) * (1.0 - b);
}

double softLight(double a, double b) {
    if (b <= 0.5) return a - (1.0 - 2.0 * b) * a * (1.0 - a);
    // The two curves meet at a = 0.25, where both give 0.5.
    const double d = a <= 0.25 ? ((16.0 * a - 12.0) * a + 4.0) * a : std::sqrt(a);
    return a + (2.0 * b - 1.0) * (d - a);
}

// Unlike colorDodge, b = 1 gives 1 even when a is 0.
double reflectMode(double a, double b) {
    if (b >= 1.0) return 1.0;
    return std::min(1.0, a * a / (1.0 - b));
}

}  // namespace

double blendReferenceChannel(int mode, double a, double b) {
    switch (mode) {
        case 1: return std::max(a, b);
        case 2: return std::min(a, b);
        case 3: return a * b;
        case 4: return (a + b) / 2.0;
        case 5: return std::min(a + b, 1.0);
        case 6: return std::max(a - b, 0.0);
        case 7: return std::fabs(a - b);
        case 8: return 1.0 - std::fabs(1.0 - a - b);
        case 9: return a + b - 2.0 * a * b;
        case 10: return a + b - a * b;
        // Swapped arguments let the base, not the blend, choose the branch.
        case 11: return hardLight(b, a);
        case 12: return softLight(a, b);
        case 13: return hardLight(a, b);
        case 14: return colorDodge(a, b);
        case 15: return colorBurn(a, b);
        case 16: return std::min(a + b, 1.0);
        case 17: return std::max(a + b - 1.0, 0.0);
        case 18: return std::clamp(a + 2.0 * b - 1.0, 0.0, 1.0);
        // Each half of b is stretched to the full range: b = 0.25 burns with 0.5, b = 0.75 dodges
        // with 0.5.
        case 19: return b < 0.5 ? colorBurn(a, 2.0 * b) : colorDodge(a, 2.0 * (b - 0.5));
        case 20: return b < 0.5 ? std::min(a, 2.0 * b) : std::max(a, 2.0 * (b - 0.5));
        case 21: return a + b >= 1.0 ? 1.0 : 0.0;
        case 22: return reflectMode(a, b);
        case 23: return reflectMode(b, a);
        case 24: return std::min(a, b) - std::max(a, b) + 1.0;
        // Mode 0 and numbers outside 1 to 24 end here.
        default: return b;
    }
}

// Multiply at half mix with 200 and 128: the product is about 100.4, the mix 150.2, the result
// 150.
int blendReferenceValue(const blendParams& settings, uint8_t a8, uint8_t b8) {
    const double a = a8 / 255.0, b = b8 / 255.0;
    const double blended = blendReferenceChannel(settings.blendMode, a, b);
    const double c = a + (blended - a) * double(settings.blendMix);
    // Contrast pivots on 0.5 and clamping comes last, so contrast 0 with brightness 1 reaches 1.5
    // and becomes 1.
    const double out = std::clamp((c - 0.5) * double(settings.contrast) + 0.5 + double(settings.brightness), 0.0, 1.0);
    return int(std::lround(out * 255.0));
}
