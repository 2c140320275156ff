// Reading what the programs made of animations: a picture file's pixels as
// letters, an animated WebP's frames, delays and loop count as libwebp
// decodes it, and the blend of two animations as the tests expect it.
#pragma once
#include <string>
#include <vector>

#include "animationSamples.h"

/// A picture file's pixels (alpha too) as letters; "" when unreadable.
std::string lettersOfFile(const std::string& path);

/// An animated WebP as libwebp's animation decoder shows it.
struct DecodedWebp {
    bool ok = false;
    std::vector<std::string> frames;  ///< letters
    std::vector<int> delaysMs;
    int loops = -1;
};
DecodedWebp decodeWebpFile(const std::string& path);

/// The frames expected of `base` multiplied by `blend` (two animations,
/// each on its own clock, or one animation and `stillLetters` for the
/// other): found millisecond by millisecond over their common play, a new
/// frame wherever either picture's frame changes; the base's transparency
/// kept.
AnimationSample multipliedFrames(const AnimationSample* base, const AnimationSample* blend,
                                 const std::string& stillLetters);

/// The same frames as an animated WebP keeps them: a frame that looks as
/// the one before only lengthens it (libwebp's encoder writes it so).
AnimationSample mergedFrames(const AnimationSample& sample);
