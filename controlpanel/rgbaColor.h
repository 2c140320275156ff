// rgbaColor: a colour as four floats from 0 to 1, set from 0-255 integers.
#pragma once

struct rgbaColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    /// Sets the four channels from 0-255 integers: each is divided by 255 and
    /// clamped to 0..1, so out-of-range input saturates instead of wrapping.
    void setColor(int red, int green, int blue, int alpha);
};
