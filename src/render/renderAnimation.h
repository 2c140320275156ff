// The renderer's animated inputs: an animated GIF or WebP as BASE or BLEND
// (or both) is blended frame by frame (blendTimeline.h). With --frame N
// frame N alone is written, in any output type; without it a .webp output
// is the whole blended animation, with the same delays and loop count.
// Any other output of an animation is decoded as a still (its first frame)
// and rendered as one, so these inputs are only asked for their frames when
// animationWanted says so.
#pragma once
#include <string>

#include "blendRender.h"
#include "ofAnimation.h"
#include "renderOptions.h"

class ofImage;
class shaderProgram;

/// True when the inputs are to be decoded with their frames: --frame is
/// named, or the output is a WebP that is not a gallery.
bool animationWanted(const renderOptions& options);

/// Renders `base` and `blend` with their frames (either may be null, a
/// still picture, uploaded in the image already) into `out`: frame
/// options.frame, or the whole animation. "" when written, else why not
/// (an --frame past the last frame among the reasons, naming the count).
std::string renderAnimation(const renderOptions& options, shaderProgram& shader, ofImage& base, ofImage& blend,
                            const ofAnimation* baseFrames, const ofAnimation* blendFrames, const namedFile& out);
