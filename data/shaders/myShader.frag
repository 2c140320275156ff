#version 120
#extension GL_ARB_texture_rectangle : enable
// Blends the blend image into the base image with one of 25 modes, per colour
// channel, then mixes the result with the base by "blendmix" and applies
// contrast and brightness. The blend image lies at its own pixel size over
// the base's top-left corner (same texel position; beyond its edges its edge
// texels repeat). Alpha is the base's.
//
// Modes 0 to 24 as the viewer names them; any other number blends as Normal.
// Texels of 0 and 255 read as exactly 0.0 and 1.0, so the tests against 0
// and 1 below catch the end values; every division is also kept away from 0
// so that no infinity or NaN can reach the screen.

uniform sampler2DRect texBase;   // never set: unit 0, the base image
uniform sampler2DRect texBlend;  // unit 1, the blend image
uniform float contrast;
uniform float brightness;
uniform float blendmix;
uniform int blendmode;

const float smallestDivisor = 1.0e-6;

float safeDivide(float x, float y) {
    return x / max(y, smallestDivisor);
}

float colorDodge(float a, float b) {
    if (a <= 0.0) return 0.0;
    if (b >= 1.0) return 1.0;
    return min(1.0, safeDivide(a, 1.0 - b));
}

float colorBurn(float a, float b) {
    if (a >= 1.0) return 1.0;
    if (b <= 0.0) return 0.0;
    return 1.0 - min(1.0, safeDivide(1.0 - a, b));
}

float hardLight(float a, float b) {
    return b <= 0.5 ? 2.0 * a * b : 1.0 - 2.0 * (1.0 - a) * (1.0 - b);
}

float softLight(float a, float b) {
    if (b <= 0.5) return a - (1.0 - 2.0 * b) * a * (1.0 - a);
    float d = a <= 0.25 ? ((16.0 * a - 12.0) * a + 4.0) * a : sqrt(a);
    return a + (2.0 * b - 1.0) * (d - a);
}

float reflectMode(float a, float b) {
    if (b >= 1.0) return 1.0;
    return min(1.0, safeDivide(a * a, 1.0 - b));
}

// a is the base channel, b the blend channel, both 0 to 1.
float blendChannel(int mode, float a, float b) {
    if (mode == 1) return max(a, b);                           // Lighten
    if (mode == 2) return min(a, b);                           // Darken
    if (mode == 3) return a * b;                               // Multiply
    if (mode == 4) return (a + b) * 0.5;                       // Average
    if (mode == 5) return min(a + b, 1.0);                     // Add
    if (mode == 6) return max(a - b, 0.0);                     // Substract
    if (mode == 7) return abs(a - b);                          // Difference
    if (mode == 8) return 1.0 - abs(1.0 - a - b);              // Negation
    if (mode == 9) return a + b - 2.0 * a * b;                 // Exclusion
    if (mode == 10) return a + b - a * b;                      // Screen
    if (mode == 11) return hardLight(b, a);                    // Overlay
    if (mode == 12) return softLight(a, b);                    // SoftLight
    if (mode == 13) return hardLight(a, b);                    // HardLight
    if (mode == 14) return colorDodge(a, b);                   // ColorDodge
    if (mode == 15) return colorBurn(a, b);                    // ColorBurn
    if (mode == 16) return min(a + b, 1.0);                    // LinearDodge
    if (mode == 17) return max(a + b - 1.0, 0.0);              // LinearBurn
    if (mode == 18) return clamp(a + 2.0 * b - 1.0, 0.0, 1.0); // LinearLight
    if (mode == 19)                                            // VividLight
        return b < 0.5 ? colorBurn(a, 2.0 * b) : colorDodge(a, 2.0 * (b - 0.5));
    if (mode == 20)                                            // PinLight
        return b < 0.5 ? min(a, 2.0 * b) : max(a, 2.0 * (b - 0.5));
    if (mode == 21) return a + b >= 1.0 ? 1.0 : 0.0;           // HardMix
    if (mode == 22) return reflectMode(a, b);                  // Reflect
    if (mode == 23) return reflectMode(b, a);                  // Glow
    if (mode == 24) return min(a, b) - max(a, b) + 1.0;        // Phoenix
    return b;                                                  // Normal
}

void main() {
    vec4 base = texture2DRect(texBase, gl_TexCoord[0].st);
    vec3 a = base.rgb;
    vec3 b = texture2DRect(texBlend, gl_TexCoord[0].st).rgb;
    vec3 blended = vec3(blendChannel(blendmode, a.r, b.r),
                        blendChannel(blendmode, a.g, b.g),
                        blendChannel(blendmode, a.b, b.b));
    // mix() gives exactly the blended value at blendmix 1 and the base at 0.
    vec3 c = mix(a, blended, blendmix);
    gl_FragColor = vec4(clamp((c - 0.5) * contrast + 0.5 + brightness, 0.0, 1.0), base.a);
}
