// The weight of the coefficient of frequencies (u, v) in the mean of a
// block's left (or top) half: the transform's 1/4 C(u) C(v) times the mean
// of its cosines over the half, A(u) A(v) (1 for frequency 0, 0 for an even
// one, the mean of cos((2x + 1) u pi / 16) over x = 0..3 for an odd one).
#include "ofJpegHalves.h"

#include <cmath>

namespace {

// Where each zigzag position lies in the block, row by row.
const int naturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                              12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                              35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                              58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

double halfMean(int frequency) {
    if (frequency == 0) return 1;
    double sum = 0;
    for (int x = 0; x < 4; ++x) sum += std::cos((2 * x + 1) * frequency * M_PI / 16);
    return sum / 4;
}

}  // namespace

ofHalfWeights::ofHalfWeights(const ofJpegFrame& frame) {
    for (int c = 1; c < frame.componentCount; ++c) {
        const ofJpegComponent& component = frame.components[c];
        used[c] = frame.maxH / component.h == 2 || frame.maxV / component.v == 2;
        if (!used[c]) continue;
        const uint16_t* steps = frame.quant[component.quantTable];
        for (int k = 1; k < 64; ++k) {
            const int u = naturalOrder[k] % 8, v = naturalOrder[k] / 8;
            const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
            const double weight = cu * cv * halfMean(u) * halfMean(v) / 4;
            // Across: odd u and v 0; down: u 0 and odd v; both: both odd.
            const int sum = v == 0 && u % 2 ? 0 : u == 0 && v % 2 ? 1 : u % 2 && v % 2 ? 2 : -1;
            if (sum >= 0) weights[c][k][sum] = std::llround(weight * steps[k] * 16 * (1 << ofHalfWeightBits));
        }
    }
}
