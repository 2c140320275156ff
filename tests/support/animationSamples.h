// The hand-made animations the tests share, each with the frames a browser
// shows of it (letters of animationWriters.h, rows joined by '/'), their
// delays as played and the loop count.
#pragma once
#include <string>
#include <vector>

#include "animationWriters.h"

struct AnimationSample {
    std::vector<AnimationFrame> stored;  ///< as the file holds it
    std::vector<std::string> frames;     ///< as shown
    std::vector<int> delaysMs;
    int loops;
};

// A 4 x 4 GIF screen: a red frame kept; green at the top left cleared to
// the background after it; blue at the bottom right put back as it was;
// yellow from a local palette with transparent holes. Delays of 0 and 1
// hundredth play as 100 ms.
inline const AnimationSample gifSample = {
    {{0, 0, 4, 4, "RRRRRRRRRRRRRRRR", 1, true, 0},
     {0, 0, 2, 2, "GGGG", 2, true, 1},
     {2, 2, 2, 2, "BBBB", 3, true, 5},
     {2, 0, 2, 2, "Y..Y", 0, true, 20, true}},
    {"RRRR/RRRR/RRRR/RRRR", "GGRR/GGRR/RRRR/RRRR", "..RR/..RR/RRBB/RRBB", "..YR/..RY/RRRR/RRRR"},
    {100, 100, 50, 200},
    3};

// A 4 x 4 WebP canvas: red for 0 ms; green with transparent pixels blended
// at the bottom right, then disposed of; blue put at the top left; yellow
// put in place (not blended) with transparent pixels, for 5 ms.
inline const AnimationSample webpSample = {
    {{0, 0, 4, 4, "RRRRRRRRRRRRRRRR", 0, false, 0},
     {2, 2, 2, 2, "G..G", 2, true, 30},
     {0, 0, 2, 2, "BBBB", 0, false, 40},
     {2, 0, 2, 2, ".YY.", 0, false, 5}},
    {"RRRR/RRRR/RRRR/RRRR", "RRRR/RRRR/RRGR/RRRG", "BBRR/BBRR/RR../RR..", "BB.Y/BBY./RR../RR.."},
    {100, 30, 40, 100},
    2};

// An opaque 4 x 4 WebP of other delays (a play of 600 ms against the GIF's
// 450), for two animations blended: white, then cyan over the top half,
// then yellow over the bottom half.
inline const AnimationSample opaqueWebpSample = {
    {{0, 0, 4, 4, "WWWWWWWWWWWWWWWW", 0, false, 200},
     {0, 0, 4, 2, "CCCCCCCC", 0, false, 150},
     {0, 2, 4, 2, "YYYYYYYY", 0, false, 250}},
    {"WWWW/WWWW/WWWW/WWWW", "CCCC/CCCC/WWWW/WWWW", "CCCC/CCCC/YYYY/YYYY"},
    {200, 150, 250},
    0};

inline std::string gifFileOf(const AnimationSample& sample) { return gifAnimation(4, 4, sample.stored, sample.loops); }
inline std::string webpFileOf(const AnimationSample& sample) { return webpAnimation(4, 4, sample.stored, sample.loops); }

/// The frames of `frames` grown `k` times in each direction (each pixel a
/// k x k square), so that they show on a screen.
inline std::vector<AnimationFrame> grown(const std::vector<AnimationFrame>& frames, int k) {
    std::vector<AnimationFrame> out = frames;
    for (size_t i = 0; i < frames.size(); ++i) {
        AnimationFrame& f = out[i];
        f.left *= k;
        f.top *= k;
        f.width *= k;
        f.height *= k;
        f.pixels.clear();
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) f.pixels += frames[i].pixels[size_t(y / k * frames[i].width + x / k)];
    }
    return out;
}
