/*
 * Defines the mode names in number order, from Normal at 0 to Phoenix at 24; inserting or moving
 * one renumbers others.
 */
#include "blendModeNames.h"

const std::vector<std::string> blendModeNames = {
    "Normal",     "Lighten",     "Darken",     "Multiply",    "Average",    "Add",        "Substract",
    "Difference", "Negation",    "Exclusion",  "Screen",      "Overlay",    "SoftLight",  "HardLight",
    "ColorDodge", "ColorBurn",   "LinearDodge", "LinearBurn", "LinearLight", "VividLight", "PinLight",
    "HardMix",    "Reflect",     "Glow",       "Phoenix",
};
