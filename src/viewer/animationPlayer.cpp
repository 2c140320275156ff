// animationPlayer: one clock, each animation's frame at its time.
#include "animationPlayer.h"

#include <algorithm>
#include <limits>

bool animationPlayer::follow(const ofAnimationPtr& baseFrames, const ofAnimationPtr& blendFrames, uint64_t nowMs) {
    if (baseFrames == base && blendFrames == blend) return false;
    base = baseFrames;
    blend = blendFrames;
    timeline = blendTimeline(base.get(), blend.get());
    periodMs = timeline.empty() ? 1 : timeline.back().startMs + timeline.back().delayMs;
    loops = blendLoopCount(base.get(), blend.get());
    startedAt = nowMs;
    pausedAt = 0;
    return true;
}

int64_t animationPlayer::position(uint64_t nowMs) const {
    const int64_t at = isPaused ? pausedAt : int64_t(nowMs - startedAt);
    // Its plays over, the blend stays on its last frame.
    return loops > 0 && at >= periodMs * loops ? periodMs * loops - 1 : at;
}

bool animationPlayer::over(int64_t at) const { return loops > 0 && at >= periodMs * loops - 1; }

void animationPlayer::togglePause(uint64_t nowMs) {
    if (!animated()) return;
    if (isPaused) {
        startedAt = nowMs - uint64_t(pausedAt);
    } else {
        // Paused where the frame shown began (the same pixels), so that a
        // step goes to the next or the previous frame.
        const int64_t at = position(nowMs);
        const int64_t within = at % periodMs;
        pausedAt = at - within + timeline[size_t(timelineIndex(within))].startMs;
    }
    isPaused = !isPaused;
}

int animationPlayer::frameOf(const ofAnimation* animation, int64_t at) { return animation ? animation->frameAt(at) : 0; }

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
        // Stepping goes round the plays: a blend whose plays are over starts
        // again.
        if (direction > 0) by = std::min(by, msToNextFrame(*animation, pausedAt));
        else by = std::min(by, sinceChange(animation, pausedAt));
    }
    pausedAt += direction > 0 ? by : -by;
    // Kept within the common play, so that the frames read as the renderer
    // counts them.
    pausedAt = ((pausedAt % periodMs) + periodMs) % periodMs;
}

int animationPlayer::timelineIndex(int64_t within) const {
    const auto after = std::upper_bound(timeline.begin(), timeline.end(), within,
                                        [](int64_t ms, const ::blendFrame& frame) { return ms < frame.startMs; });
    return std::max(0, int(after - timeline.begin()) - 1);
}

int animationPlayer::blendTimelineFrame(uint64_t nowMs) const {
    if (timeline.empty()) return 0;
    return timelineIndex(((position(nowMs) % periodMs) + periodMs) % periodMs);
}

uint64_t animationPlayer::nextFrameDue(uint64_t nowMs) const {
    if (!animated() || isPaused) return 0;
    const int64_t at = position(nowMs);
    if (over(at)) return 0;
    int64_t next = 0;
    for (const ofAnimation* animation : {base.get(), blend.get()}) {
        if (!animation) continue;
        const int64_t until = msToNextFrame(*animation, at);
        if (next == 0 || until < next) next = until;
    }
    // The last play's end shows nothing new: the turn then only stops.
    if (loops > 0) next = std::min(next, periodMs * loops - 1 - at);
    return nowMs + uint64_t(std::max<int64_t>(next, 1));
}

std::string animationPlayer::frameText(bool ofBase, uint64_t nowMs) const {
    const ofAnimation* animation = ofBase ? base.get() : blend.get();
    if (!animation) return "";
    return " frame " + std::to_string(frameOf(animation, position(nowMs))) + "/" +
           std::to_string(animation->frameCount()) + (isPaused ? " paused" : "");
}
