// An animation's frames as a program holds them: every frame whole, composed
// as browsers show it (each on the frames before it, disposed of and blended
// as the file says), 8-bit RGBA, with the time each frame shows and how many
// times the whole plays. The pixels lie wherever their source put them (the
// decoder's shared memory, mapped read-only) and are let go with the last
// holder of the animation.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ofPixelRows.h"

class ofAnimation {
public:
    /// `frameCount` frames of `width` x `height` RGBA pixels, tightly
    /// packed one after the other from `pixels` (colour bytes blue first
    /// with `blueFirst`), frame i showing `delaysMs`[i] ms, the whole played
    /// `loopCount` times (0: for ever). `release` runs when the last holder
    /// lets go.
    ofAnimation(int width, int height, bool blueFirst, int loopCount, std::vector<int> delaysMs,
                const unsigned char* pixels, std::function<void()> release);
    ~ofAnimation();
    ofAnimation(const ofAnimation&) = delete;
    ofAnimation& operator=(const ofAnimation&) = delete;

    int width() const { return w; }
    int height() const { return h; }
    int frameCount() const { return int(delays.size()); }
    /// How many times the whole plays; 0 for ever.
    int loopCount() const { return loops; }
    /// How long `frame` shows, in ms (at least 1).
    int delayMs(int frame) const { return delays[size_t(frame)]; }
    /// One play of every frame, in ms.
    int64_t durationMs() const { return duration; }
    /// When `frame` starts showing, in ms from the start of a play.
    int64_t startMs(int frame) const { return starts[size_t(frame)]; }
    /// The frame shown `ms` after the start of a play (0 to durationMs - 1;
    /// times outside wrap round).
    int frameAt(int64_t ms) const;
    /// The rows of `frame` (0 to frameCount - 1).
    ofPixelRows frame(int index) const;

private:
    int w, h;
    bool blueFirst;
    int loops;
    std::vector<int> delays;
    std::vector<int64_t> starts;
    int64_t duration = 0;
    const unsigned char* pixels;
    std::function<void()> release;
};

using ofAnimationPtr = std::shared_ptr<const ofAnimation>;
