// The viewer's settings file as text, for the end-to-end tests: one as the
// viewer saves it, and a value read back out of one it wrote.
#pragma once
#include <cmath>
#include <cstdlib>
#include <string>

/// A settings file as the program saves it, with these texts as the values.
inline std::string settingsText(const std::string& contrast, const std::string& brightness = "0.000000",
                                const std::string& blendMix = "1.000000", const std::string& mode = "0.000000") {
    auto element = [](const char* name, const std::string& value) {
        return std::string("<") + name + ">\n    <val_0>" + value + "</val_0>\n</" + name + ">\n";
    };
    return element("SHADER_CONTRAST", contrast) + element("SHADER_BRIGHTNESS", brightness) +
           element("SHADER_BLENDMIX", blendMix) + element("SHADER_BLENDMODE", mode);
}

/// The number in `name`'s val_0 of a settings file's text; NaN when absent.
inline double savedValue(const std::string& text, const std::string& name) {
    size_t at = text.find("<" + name + ">");
    if (at == std::string::npos) return std::nan("");
    at = text.find("<val_0>", at);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + at + 7, nullptr);
}
