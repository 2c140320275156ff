// A chroma block sampled at half the luma's rate covers two of the eighth
// picture's pixels across, down, or both: their values are the means of
// the block's halves (or quarters), which its DC alone cannot tell apart.
// Each half's mean is the DC's plus a weighted sum of the AC coefficients
// of odd frequency across it (the even ones sum to zero over a half); the
// decode sums them as it reads the block, in three sums: across, down and
// both, whose signs alone differ from one half or quarter to the next.
// That is what libjpeg's own eighth-size decode computes for such a block
// with its 2 x 2 transform.
#pragma once
#include <cstdint>

#include "ofJpegFrame.h"

/// The fixed-point bits of a weight, above its 1/16 of a level.
constexpr int ofHalfWeightBits = 16;

/// A block's DC difference and, for a chroma block told apart in halves,
/// its three sums in 1/16 of a level: left less right (across), top less
/// bottom (down), and the two diagonals' difference (both), each halved.
struct ofBlockValues {
    int16_t dc = 0;
    int16_t halves[3] = {};
};

/// The weights of every AC coefficient of the frame's chroma components
/// sampled at half the luma's rate, their quantisation steps folded in.
class ofHalfWeights {
public:
    explicit ofHalfWeights(const ofJpegFrame& frame);
    /// For component `c`'s blocks: [zigzag position][sum]; null for a
    /// component sampled as the luma, whose blocks are taken whole.
    const int64_t (*of(int c) const)[3] { return used[c] ? weights[c] : nullptr; }

private:
    int64_t weights[3][64][3] = {};
    bool used[3] = {};
};

/// The 1/16-level value of one part of a block, from its DC's level times
/// 16 and its sums: `across` +1 for the left half, -1 for the right, 0 for
/// a block not split across; `down` likewise for the top and bottom.
inline int64_t ofHalfValue(int64_t dc16, const ofBlockValues& values, int across, int down) {
    return dc16 + across * values.halves[0] + down * values.halves[1] + across * down * values.halves[2];
}
