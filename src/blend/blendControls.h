// The viewer's blend controls as a table: one row per parameter the blend
// shader takes, naming its panel label, its key in the settings file, its
// uniform, its range and start value and the renderer's option. The panel,
// the frame cache, the draw pass and quorvane-render are all built from
// these rows, so a new parameter is a field of blendParams and one row here.
// Plain C++, no GL.
#pragma once
#include <array>
#include <cstdint>

/// What the shader receives every frame; a default one holds every row's
/// start value.
struct blendParams {
    // Zero only until the constructor sets the rows' start values.
    float blendMix{};
    int32_t blendMode{};  ///< index into blendModeNames
    float brightness{};
    float contrast{};

    blendParams();
    /// Every row's value alike (the frame cache relies on it).
    bool operator==(const blendParams& o) const;
    bool operator!=(const blendParams& o) const { return !(*this == o); }
};

/// How a parameter is chosen: a float slider, or one of blendModeNames.
enum class blendControlKind { slider, modeList };

struct blendControl {
    blendControlKind kind;
    const char* label;    ///< the panel's name for it
    const char* xmlName;  ///< its key in the settings file
    const char* uniform;  ///< the shader's name for it
    float low, high;      ///< a slider's range (a mode list's is its names)
    float start;          ///< the start value (a mode list's: an index)
    const char* option;   ///< quorvane-render's option
    float blendParams::*number = nullptr;    ///< a slider's field
    int32_t blendParams::*choice = nullptr;  ///< a mode list's field

    /// The row's value in `params`, as a float.
    float valueIn(const blendParams& params) const {
        return number ? params.*number : float(params.*choice);
    }
};

/// The rows in the panel's order, which is also the order the draw pass
/// sets the uniforms in and the renderer lists its options in.
inline constexpr std::array<blendControl, 4> blendControls = {{
    {blendControlKind::slider, "Contrast", "SHADER_CONTRAST", "contrast", 0, 5, 1, "--contrast", &blendParams::contrast},
    {blendControlKind::slider, "Brightness", "SHADER_BRIGHTNESS", "brightness", -1, 1, 0, "--brightness",
     &blendParams::brightness},
    {blendControlKind::slider, "Blend Mix", "SHADER_BLENDMIX", "blendmix", 0, 1, 1, "--mix", &blendParams::blendMix},
    {blendControlKind::modeList, "Blendmode", "SHADER_BLENDMODE", "blendmode", 0, 0, 0, "--mode", nullptr,
     &blendParams::blendMode},
}};
