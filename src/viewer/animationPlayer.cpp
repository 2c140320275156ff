// animationPlayer: one clock, each animation's frame at its time.
#include "animationPlayer.h"

#include <algorithm>
#include <limits>


namespace {

bool finished(const ofAnimation& animation, int64_t at) {
    return animation.loopCount() > 0 && at >= animation.durationMs() * animation.loopCount();
}

}  // namespace

bool animationPlayer::follow(const ofAnimationPtr& baseFrames, const ofAnimationPtr& blendFrames, uint64_t nowMs) {
    if (baseFrames == base && blendFrames == blend) return false;
    base = baseFrames;
    blend = blendFrames;
    timeline = blendTimeline(base.get(), blend.get());
    periodMs = timeline.empty() ? 1 : timeline.back().startMs + timeline.back().delayMs;
    startedAt = nowMs;
    pausedAt = 0;
    return true;
}

int64_t animationPlayer::position(uint64_t nowMs) const {
    return isPaused ? pausedAt : int64_t(nowMs - startedAt);
}

void animationPlayer::togglePause(uint64_t nowMs) {
    if (!animated()) return;
    if (isPaused) {
        startedAt = nowMs - uint64_t(pausedAt);
    } else {
        // Paused where the frame shown began (the same pixels), so that a
        // step goes to the next or the previous frame.
        const int64_t at = position(nowMs);
        int64_t into = 0;
        bool first = true;
        for (const ofAnimation* animation : {base.get(), blend.get()}) {
            if (!animation || finished(*animation, at)) continue;
            const int64_t within = at % animation->durationMs();
            const int64_t since = within - animation->startMs(animation->frameAt(within));
            into = first ? since : std::min(into, since);
            first = false;
        }
        pausedAt = at - into;
    }
    isPaused = !isPaused;
}

int animationPlayer::frameOf(const ofAnimation* animation, int64_t at) {
    if (!animation) return 0;
    if (finished(*animation, at)) return animation->frameCount() - 1;
    return animation->frameAt(at);
}

int64_t animationPlayer::untilChange(const ofAnimation* animation, int64_t at) {
    if (!animation || finished(*animation, at)) return 0;
    return msToNextFrame(*animation, at);
}

int64_t animationPlayer::sinceChange(const ofAnimation* animation, int64_t at) {
    const int64_t within = ((at % animation->durationMs()) + animation->durationMs()) % animation->durationMs();
    const int frame = animation->frameAt(within);
    const int64_t since = within - animation->startMs(frame);
    if (since > 0) return since;
    return animation->delayMs(frame > 0 ? frame - 1 : animation->frameCount() - 1);
}

void animationPlayer::step(int direction, uint64_t) {
    if (!animated() || !isPaused) return;
    int64_t by = std::numeric_limits<int64_t>::max();
    for (const ofAnimation* animation : {base.get(), blend.get()}) {
        if (!animation) continue;
        // Stepping goes round the plays: a finished animation starts again.
        if (direction > 0) by = std::min(by, msToNextFrame(*animation, pausedAt));
        else by = std::min(by, sinceChange(animation, pausedAt));
    }
    pausedAt += direction > 0 ? by : -by;
    // Kept within the common play, so that the frames read as the renderer
    // counts them.
    pausedAt = ((pausedAt % periodMs) + periodMs) % periodMs;
}

int animationPlayer::blendTimelineFrame(uint64_t nowMs) const {
    if (timeline.empty()) return 0;
    const int64_t at = ((position(nowMs) % periodMs) + periodMs) % periodMs;
    const auto after = std::upper_bound(timeline.begin(), timeline.end(), at,
                                        [](int64_t ms, const ::blendFrame& frame) { return ms < frame.startMs; });
    return int(after - timeline.begin()) - 1;
}

uint64_t animationPlayer::nextFrameDue(uint64_t nowMs) const {
    if (!animated() || isPaused) return 0;
    const int64_t at = position(nowMs);
    int64_t next = 0;
    for (const ofAnimation* animation : {base.get(), blend.get()}) {
        const int64_t until = untilChange(animation, at);
        if (until > 0 && (next == 0 || until < next)) next = until;
    }
    return next == 0 ? 0 : nowMs + uint64_t(next);
}

std::string animationPlayer::frameText(bool ofBase, uint64_t nowMs) const {
    const ofAnimation* animation = ofBase ? base.get() : blend.get();
    if (!animation) return "";
    return " frame " + std::to_string(frameOf(animation, position(nowMs))) + "/" +
           std::to_string(animation->frameCount()) + (isPaused ? " paused" : "");
}
