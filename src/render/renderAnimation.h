// The renderer's animated inputs: an animated GIF or WebP as BASE or BLEND
// (or both) is blended frame by frame (blendTimeline.h). With --frame N
// frame N alone is written, in any output type, as a still is; without it
// a .webp output is the whole blended animation, with the same delays and
// loop count. Any other output of an animation is decoded as a still (its
// first frame) and rendered as one, so these inputs are only asked for
// their frames when animationWanted says so.
#pragma once
#include <string>

#include "ofAnimation.h"
#include "ofPixelRows.h"
#include "renderOptions.h"

class shaderProgram;

/// True when the inputs are to be decoded with their frames: --frame is
/// named, or the output is a WebP that is not a gallery.
bool animationWanted(const renderOptions& options);

/// One input: an animation's frames, or (for a still picture, `frames`
/// null) its rows.
struct animatedInput {
    const ofAnimation* frames = nullptr;
    ofPixelRows still;
    /// The rows of `frame` (the still's whatever the frame).
    ofPixelRows rows(int frame) const { return frames ? frames->frame(frame) : still; }
};

/// Renders `base` blended with `blend` into `out`: frame options.frame, or
/// the whole animation. "" when written, else why not, in the words the
/// renderer's failure lines use (an --frame past the last frame names the
/// count).
std::string renderAnimation(const renderOptions& options, shaderProgram& shader, const animatedInput& base,
                            const animatedInput& blend, const namedFile& out);
