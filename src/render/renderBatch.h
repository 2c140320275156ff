// Many pictures in one run of quorvane-render: every base blended with the
// one blend picture and written into the output folder, on one OpenGL
// context. Three stages overlap on their own threads: the next picture
// decodes and the previous ones encode while the GL thread uploads and draws
// the current one. A picture that fails is reported and skipped.
#pragma once
#include "ofAnimation.h"
#include "renderOptions.h"

class ofImage;
class shaderProgram;

/// Renders every base of `options` with `blend` (uploaded) through
/// `shader` (built) on the current headless context into the existing
/// folder `options.outDir`. Returns the exit status: 0 when every picture
/// was written, 1 when any failed. An animated base or `blendFrames` (the
/// blend's frames, null for a still blend) is rendered as renderAnimation
/// says.
int renderBatch(const renderOptions& options, shaderProgram& shader, ofImage& blend,
                const ofAnimation* blendFrames = nullptr);

/// Output file name of a base: its name without folder and ending, with
/// `ending` ("photo.jpg" and ".png" give "photo.png").
std::string batchOutputName(const std::string& base, const std::string& ending);
