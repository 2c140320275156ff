// animationPlayer: the clock of the viewer's animated pictures. Both slots
// share one clock, started whenever either slot's picture changes, and each
// animation shows the frame of its own at that time (its own delays), so
// that two animations run each at its own pace and the blend shows frame N
// of quorvane-render's --frame N after N steps from the start. The blend
// plays as many times as the renderer's animated WebP says (the one
// animation's loop count; for ever for two), then stays on its last frame. While it plays, the loop sleeps until the next frame is due; paused
// (key p), or with no animation, it asks for nothing. Steps (keys , and .)
// move the clock to the frame before or after, whichever picture changes
// first; frames are counted from 0.
#pragma once
#include <cstdint>
#include <string>

#include <vector>

#include "blendTimeline.h"
#include "ofAnimation.h"

class animationPlayer {
public:
    /// The two slots' frames as they are now (null for a still picture); a
    /// change of either starts the clock again at `nowMs`. True when it
    /// changed.
    bool follow(const ofAnimationPtr& base, const ofAnimationPtr& blend, uint64_t nowMs);
    /// True while either picture is animated.
    bool animated() const { return base || blend; }
    bool paused() const { return isPaused; }
    /// Pauses or plays on from where it is.
    void togglePause(uint64_t nowMs);
    /// While paused: to the next (+1) or the previous (-1) frame of the
    /// blend, round the animations' plays.
    void step(int direction, uint64_t nowMs);
    /// The frame each slot shows at `nowMs` (0 for a still picture).
    int baseFrame(uint64_t nowMs) const { return frameOf(base.get(), position(nowMs)); }
    int blendFrame(uint64_t nowMs) const { return frameOf(blend.get(), position(nowMs)); }
    /// The blend's frame at `nowMs` among quorvane-render's --frame numbers.
    int blendTimelineFrame(uint64_t nowMs) const;
    /// When the next frame is due (elapsed ms), or 0 when none is (paused,
    /// still, or every animation has played its loops).
    uint64_t nextFrameDue(uint64_t nowMs) const;
    /// "frame 2/4" of a slot's picture ("" for a still), and " paused" when so.
    std::string frameText(bool ofBase, uint64_t nowMs) const;

private:
    /// The clock's time, ms from the start (once the plays are over, the
    /// last ms of the last).
    int64_t position(uint64_t nowMs) const;
    /// True once the plays are over at `at` (as position gives it).
    bool over(int64_t at) const;
    /// The frame of `animation` at `at`.
    static int frameOf(const ofAnimation* animation, int64_t at);
    /// The blend's frame that shows `within` ms into a play.
    int timelineIndex(int64_t within) const;
    /// Ms from the change of `animation` before `at` (strictly) to `at`.
    static int64_t sinceChange(const ofAnimation* animation, int64_t at);

    ofAnimationPtr base, blend;
    /// The blend's frames as the renderer counts them, and their common play.
    std::vector<::blendFrame> timeline;
    int64_t periodMs = 1;
    int loops = 0;  ///< plays of the blend; 0 for ever
    bool isPaused = false;
    uint64_t startedAt = 0;   ///< elapsed ms at which the clock was 0 (playing)
    int64_t pausedAt = 0;     ///< the clock while paused
};
