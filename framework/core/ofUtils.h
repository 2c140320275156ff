// Plain helpers: the data path rule and numbers to text.
#pragma once
#include <string>

/// A path that starts with neither "/" nor "data/", and has no ":" as its
/// second character, gets "data/" in front; any other path is returned as is.
/// The ":" case (a drive letter, "C:...") never arises on this system; it
/// is kept because it is part of the rule every caller of the framework
/// relies on.
std::string ofToDataPath(const std::string& path);

/// An integer in decimal.
std::string ofToString(int value);

/// A float in fixed notation with `precision` digits after the point.
std::string ofToString(float value, int precision);
