// A blend's frames from its pictures' clocks.
#include "blendTimeline.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int64_t longestCommonPlayMs = 60000;
constexpr size_t mostFrames = 10000;

// The start of every frame of `animation` in [0, periodMs), its plays
// repeated.
void addStarts(const ofAnimation& animation, int64_t periodMs, std::vector<int64_t>& starts) {
    for (int64_t play = 0; play < periodMs; play += animation.durationMs())
        for (int i = 0; i < animation.frameCount() && play + animation.startMs(i) < periodMs; ++i)
            starts.push_back(play + animation.startMs(i));
}

}  // namespace

std::vector<blendFrame> blendTimeline(const ofAnimation* base, const ofAnimation* blend) {
    std::vector<blendFrame> frames;
    if (!base && !blend) return frames;
    int64_t period = base ? base->durationMs() : blend->durationMs();
    if (base && blend) {
        const int64_t a = base->durationMs(), b = blend->durationMs();
        const int64_t common = a / std::gcd(a, b) * b;
        const int64_t changes = common / a * base->frameCount() + common / b * blend->frameCount();
        period = common <= longestCommonPlayMs && size_t(changes) <= mostFrames ? common : std::max(a, b);
    }
    std::vector<int64_t> starts;
    if (base) addStarts(*base, period, starts);
    if (blend) addStarts(*blend, period, starts);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (size_t i = 0; i < starts.size(); ++i) {
        blendFrame frame;
        frame.startMs = starts[i];
        frame.delayMs = int((i + 1 < starts.size() ? starts[i + 1] : period) - starts[i]);
        frame.baseFrame = base ? base->frameAt(starts[i]) : 0;
        frame.blendFrame = blend ? blend->frameAt(starts[i]) : 0;
        frames.push_back(frame);
    }
    return frames;
}

int blendLoopCount(const ofAnimation* base, const ofAnimation* blend) {
    if (base && blend) return 0;
    return base ? base->loopCount() : blend ? blend->loopCount() : 0;
}

int64_t msToNextFrame(const ofAnimation& animation, int64_t positionMs) {
    const int64_t duration = animation.durationMs();
    int64_t within = positionMs % duration;
    if (within < 0) within += duration;
    const int frame = animation.frameAt(within);
    const int64_t next = frame + 1 < animation.frameCount() ? animation.startMs(frame + 1) : duration;
    return std::max<int64_t>(1, next - within);
}
