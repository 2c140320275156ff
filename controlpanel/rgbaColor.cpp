// rgbaColor: conversion from 0-255 integer channels.
#include "rgbaColor.h"

namespace {

float toUnit(int value) {
    // The cast comes before the division to keep the fraction: 51 gives 0.2, while 300 ends at 1.
    float f = static_cast<float>(value) / 255.0f;
    if (f < 0.0f) return 0.0f;
    if (f > 1.0f) return 1.0f;
    return f;
}

}  // namespace

void rgbaColor::setColor(int red, int green, int blue, int alpha) {
    r = toUnit(red);
    g = toUnit(green);
    b = toUnit(blue);
    a = toUnit(alpha);
}
