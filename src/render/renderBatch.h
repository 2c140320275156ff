// Many pictures in one run of quorvane-render: every base blended with the
// one blend picture and written into the output folder, on one OpenGL
// context. Three stages overlap on their own threads: the next pictures
// decode and the previous ones encode while the GL thread draws the current
// one, band by band. A picture that fails is reported and skipped.
#pragma once
#include "ofPixelRows.h"
#include "renderAnimation.h"
#include "renderOptions.h"

class ofImage;
class shaderProgram;

/// Renders every base of `options` with the blend (its decoded rows, and
/// for a gallery `blend` uploaded) through `shader` (built) on the current
/// headless context into the existing folder `options.outDir`. Returns the
/// exit status: 0 when every picture was written, 1 when any failed.
/// An animated base or blend (`blend.frames`) is rendered as
/// renderAnimation says.
int renderBatch(const renderOptions& options, shaderProgram& shader, const animatedInput& blendInput, ofImage& blend);

/// Output file name of a base: its name without folder and ending, with
/// `ending` ("photo.jpg" and ".png" give "photo.png").
std::string batchOutputName(const std::string& base, const std::string& ending);
