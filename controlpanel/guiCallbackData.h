// guiCallbackData: the record every control panel event carries (who raised
// it and its values), with guiCallbackValue, one value of kind int, float or
// text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// The kinds of guiCallbackValue: which of its fields holds the value.
constexpr int32_t guiValueUnset = 0, guiValueInt = 1, guiValueFloat = 2, guiValueText = 3;

struct guiCallbackValue {
    int32_t kind = guiValueUnset;  ///< guiValueInt, guiValueFloat or guiValueText
    float floatValue = 0.0f;
    int32_t intValue = 0;
    std::string textValue;

    /// A value of each kind, the other fields as in a fresh record.
    static guiCallbackValue ofInt(int32_t value) {
        guiCallbackValue v;
        v.kind = guiValueInt;
        v.intValue = value;
        return v;
    }
    static guiCallbackValue ofFloat(float value) {
        guiCallbackValue v;
        v.kind = guiValueFloat;
        v.floatValue = value;
        return v;
    }
    static guiCallbackValue ofText(const std::string& value) {
        guiCallbackValue v;
        v.kind = guiValueText;
        v.textValue = value;
        return v;
    }
};

struct guiCallbackData {
    std::string elementName;  ///< display name of the raising element
    std::string xmlName;      ///< its XML name
    std::vector<guiCallbackValue> values;
};
