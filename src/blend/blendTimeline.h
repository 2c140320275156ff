// The frames of a blend when its base, its blend picture or both are
// animated: each picture runs on its own clock, and a frame of the blend
// begins whenever either picture's frame changes. The viewer steps along
// these frames, the renderer writes them (--frame N is the Nth, counted from
// 0), so that both show the same frame after the same steps.
#pragma once
#include <cstdint>
#include <vector>

#include "ofAnimation.h"

struct blendFrame {
    int64_t startMs = 0;  ///< from the start of the blend's play
    int delayMs = 0;      ///< how long it shows
    int baseFrame = 0;    ///< the base's frame in it (0 for a still base)
    int blendFrame = 0;   ///< the blend picture's frame in it
};

/// The blend's frames over one play of it: of the one animation when the
/// other picture is still (null); of both, over the time after which both
/// begin again together (the least common multiple of their plays, or the
/// longer play where that would exceed a minute or 10000 frames). Empty
/// when neither is animated.
std::vector<blendFrame> blendTimeline(const ofAnimation* base, const ofAnimation* blend);

/// How many times the blend plays: the one animation's loop count; for ever
/// (0) when both are animated, each on its own clock.
int blendLoopCount(const ofAnimation* base, const ofAnimation* blend);

/// The frame of the next change after `positionMs` of `animation`'s clock:
/// how many ms on that is (at least 1).
int64_t msToNextFrame(const ofAnimation& animation, int64_t positionMs);
