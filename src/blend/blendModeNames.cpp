#include "blendModeNames.h"

const std::vector<std::string> blendModeNames = {
    "Normal",     "Lighten",     "Darken",     "Multiply",    "Average",    "Add",        "Substract",
    "Difference", "Negation",    "Exclusion",  "Screen",      "Overlay",    "SoftLight",  "HardLight",
    "ColorDodge", "ColorBurn",   "LinearDodge", "LinearBurn", "LinearLight", "VividLight", "PinLight",
    "HardMix",    "Reflect",     "Glow",       "Phoenix",
};

std::string blendModeName(int mode) {
    return mode >= 0 && size_t(mode) < blendModeNames.size() ? blendModeNames[size_t(mode)] : std::to_string(mode);
}
