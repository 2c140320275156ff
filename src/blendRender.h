// Rendering blends to pixels without a window, for the command-line
// renderer: the viewer's draw pass on the headless back end, read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "blendPass.h"

class ofImage;
class shaderProgram;

/// A picture read back from the card: rows top down, RGB (3 channels) or
/// RGBA (4), red first.
struct renderedPicture {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, channels = 3;
};

/// Height of the name band under each cell of a gallery.
constexpr int galleryLabelHeight = 18;
/// Cells in a row and rows of a gallery (25 modes).
constexpr int galleryColumns = 5, galleryRows = 5;

/// What the viewer shows of `base` blended with `blend` at `params`, at the
/// base's extent; with `keepAlpha` also the alpha the shader wrote (the
/// colour is the same either way). False, with the reason in `error`, when
/// the surface cannot be made.
bool renderBlend(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, bool keepAlpha,
                 renderedPicture& out, std::string& error);

/// The 25 modes in a 5 x 5 grid, row by row from "Normal": each cell the
/// blend at `params` with that mode, the base scaled to cellWidth x
/// cellHeight, with the mode's name in the band below it.
bool renderGallery(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, int cellWidth,
                   int cellHeight, bool keepAlpha, renderedPicture& out, std::string& error);
