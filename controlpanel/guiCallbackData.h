// guiCallbackData: the record every control panel event carries (who raised
// it and its values), with guiCallbackValue, one value of kind int, float or
// text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct guiCallbackValue {
    int32_t kind = 0;  ///< 1 intValue, 2 floatValue, 3 textValue; 0 unset
    float floatValue = 0.0f;
    int32_t intValue = 0;
    std::string textValue;
};

struct guiCallbackData {
    std::string elementName;  ///< display name of the raising element
    std::string xmlName;      ///< its XML name
    std::vector<guiCallbackValue> values;
};
