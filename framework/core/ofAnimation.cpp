// An animation's frames and their times.
#include "ofAnimation.h"

#include <algorithm>
#include <utility>

ofAnimation::ofAnimation(int width, int height, bool blueFirst, int loopCount, std::vector<int> delaysMs,
                         const unsigned char* pixels, std::function<void()> release)
    : w(width), h(height), blueFirst(blueFirst), loops(loopCount), delays(std::move(delaysMs)), pixels(pixels),
      release(std::move(release)) {
    starts.reserve(delays.size());
    for (int& delay : delays) {
        delay = std::max(delay, 1);
        starts.push_back(duration);
        duration += delay;
    }
}

ofAnimation::~ofAnimation() {
    if (release) release();
}

int ofAnimation::frameAt(int64_t ms) const {
    if (delays.empty() || duration <= 0) return 0;
    ms %= duration;
    if (ms < 0) ms += duration;
    // The last start at or before ms.
    const auto after = std::upper_bound(starts.begin(), starts.end(), ms);
    return int(after - starts.begin()) - 1;
}

ofPixelRows ofAnimation::frame(int index) const {
    ofPixelRows rows = ofPixelRows::packed(pixels + size_t(index) * size_t(w) * size_t(h) * 4, w, h, 4);
    rows.blueFirst = blueFirst;
    return rows;
}
