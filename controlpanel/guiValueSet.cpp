// guiValueSet: clamped assignment keeping every list in step with the value.
#include "guiValueSet.h"

#include <cmath>

namespace {

// Truncation toward zero as a float. Adding 0 turns -0 into 0, so a value
// such as -0.5 shows as "0", not "-0".
float truncated(float value) { return std::trunc(value) + 0.0f; }

float asBool(float value) { return value != 0.0f ? 1.0f : 0.0f; }

}  // namespace

void guiValueSet::appendValue(float value, float min, float max) {
    floatValues.push_back(value);
    intValues.push_back(truncated(value));
    boolValues.push_back(asBool(value));
    minValues.push_back(min);
    maxValues.push_back(max);
    fractions.push_back(0.0f);
    changedFlags.push_back(true);
    recomputeFraction(static_cast<unsigned int>(floatValues.size() - 1));
}

int guiValueSet::valueCount() const { return static_cast<int>(floatValues.size()); }

float guiValueSet::floatAt(unsigned int index) const { return inRange(index) ? floatValues[index] : 0.0f; }
float guiValueSet::intAt(unsigned int index) const { return inRange(index) ? intValues[index] : 0.0f; }
float guiValueSet::boolAt(unsigned int index) const { return inRange(index) ? boolValues[index] : 0.0f; }
float guiValueSet::minAt(unsigned int index) const { return inRange(index) ? minValues[index] : 0.0f; }
float guiValueSet::maxAt(unsigned int index) const { return inRange(index) ? maxValues[index] : 0.0f; }
float guiValueSet::fractionAt(unsigned int index) const { return inRange(index) ? fractions[index] : 0.0f; }

void guiValueSet::storeValue(float value, unsigned int index) {
    if (value != floatValues[index]) changedFlags[index] = true;
    floatValues[index] = value;
    intValues[index] = truncated(value);
    boolValues[index] = asBool(value);
}

bool guiValueSet::assignValue(float value, unsigned int index) {
    if (!inRange(index)) return false;
    if (maxValues[index] - minValues[index] == 0.0f) return false;
    // A NaN would pass every clamp and poison the label, the truncation and
    // whatever reads the value next; refuse it like any other bad input.
    if (std::isnan(value)) return false;
    float v = value;
    if (value < minValues[index]) v = minValues[index];
    else if (value > maxValues[index]) v = maxValues[index];
    storeValue(v, index);
    recomputeFraction(index);
    return true;
}

bool guiValueSet::assignFraction(float fraction, unsigned int index) {
    if (!inRange(index)) return false;
    float range = maxValues[index] - minValues[index];
    if (range == 0.0f) return false;
    if (std::isnan(fraction)) return false;
    float f = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    fractions[index] = f;
    storeValue(minValues[index] + f * range, index);
    return true;
}

bool guiValueSet::changedAt(unsigned int index) const { return inRange(index) && changedFlags[index]; }

void guiValueSet::clearChanged() {
    for (size_t i = 0; i < changedFlags.size(); ++i) changedFlags[i] = false;
}

void guiValueSet::recomputeFraction(unsigned int index) {
    if (!inRange(index)) return;
    float range = maxValues[index] - minValues[index];
    // A zero range has no meaningful fraction; 0 keeps it finite.
    fractions[index] = range == 0.0f ? 0.0f : (floatValues[index] - minValues[index]) / range;
}
