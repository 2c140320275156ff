// What the blend shader should draw, worked out on the CPU in double
// precision straight from the table of the 25 blend modes, for the GL tests
// to compare the rendered pixels with; and the viewer's draw pass, for the
// tests to draw exactly as the viewer does.
#pragma once
#include <cstdint>

class ofImage;
class shaderProgram;

/// The viewer's blend parameters as the shader receives them.
struct blendSettings {
    int mode = 0;
    float blendMix = 1.0f;
    float contrast = 1.0f;
    float brightness = 0.0f;
};

/// B(a, b) of `mode` for one channel, a the base and b the blend value, both
/// 0 to 1. A mode outside 0 to 24 blends as Normal.
double blendReferenceChannel(int mode, double a, double b);

/// The 8-bit channel value the shader should write for base texel `a` and
/// blend texel `b`: B mixed with the base by blendMix, then contrast and
/// brightness, clamped to 0 to 1 and rounded to the nearest step.
int blendReferenceValue(const blendSettings& settings, uint8_t a, uint8_t b);

/// The viewer's draw pass: white colour, the program made current, the four
/// uniforms, `blend` bound as "texBlend" on unit 1, `base` drawn at its own
/// size with its top-left corner at (x, y), the program made not current.
void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendSettings& settings, float x,
                   float y);
