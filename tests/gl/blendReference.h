// What the blend shader should draw, worked out on the CPU in double
// precision straight from the table of the 25 blend modes, for the GL tests
// to compare the rendered pixels with (they draw with the viewer's own draw
// pass, blendPass.h).
#pragma once
#include <cstdint>

#include "blendPass.h"

/// B(a, b) of `mode` for one channel, a the base and b the blend value, both
/// 0 to 1. A mode outside 0 to 24 blends as Normal.
double blendReferenceChannel(int mode, double a, double b);

/// The 8-bit channel value the shader should write for base texel `a` and
/// blend texel `b`: B mixed with the base by blendMix, then contrast and
/// brightness, clamped to 0 to 1 and rounded to the nearest step.
int blendReferenceValue(const blendParams& settings, uint8_t a, uint8_t b);
