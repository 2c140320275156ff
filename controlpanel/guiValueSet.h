// guiValueSet: an element's numeric values with their ranges, kept as
// parallel lists (value, truncated value, boolean, min, max, fraction,
// changed flag). Values are floats; truncation toward zero is the only
// integer conversion.
#pragma once
#include <vector>

class guiValueSet {
public:
    std::vector<float> floatValues;
    std::vector<float> intValues;   ///< each value truncated toward zero
    std::vector<float> boolValues;  ///< 1 where the value is not 0, else 0
    std::vector<float> minValues;
    std::vector<float> maxValues;
    std::vector<float> fractions;   ///< (value - min) / (max - min)
    std::vector<bool> changedFlags; ///< set on every change, cleared by clearChanged

    /// Appends a value with its range, unclamped, its changed flag set.
    void appendValue(float value, float min, float max);
    /// Number of values.
    int valueCount() const;

    /// The stored numbers; 0 when the index is out of range.
    float floatAt(unsigned int index) const;
    float intAt(unsigned int index) const;
    float boolAt(unsigned int index) const;
    float minAt(unsigned int index) const;
    float maxAt(unsigned int index) const;
    float fractionAt(unsigned int index) const;

    /// Stores value clamped to the entry's range. False, with nothing
    /// changed, for an index out of range, a zero range or a NaN value.
    bool assignValue(float value, unsigned int index);
    /// Stores fraction clamped to 0..1 and the value it stands for. False,
    /// with nothing changed, for an index out of range, a zero range or NaN.
    bool assignFraction(float fraction, unsigned int index);

    /// The changed flag; false when the index is out of range.
    bool changedAt(unsigned int index) const;
    /// Clears every changed flag.
    void clearChanged();
    /// fraction = (value - min) / (max - min); 0 for a zero range.
    void recomputeFraction(unsigned int index);

private:
    bool inRange(unsigned int index) const { return index < floatValues.size(); }
    void storeValue(float value, unsigned int index);
};
