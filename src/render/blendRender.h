// Rendering blends to pixels without a window, for the command-line
// renderer: the viewer's draw pass on the headless back end, read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "blendPass.h"
#include "modeSheetLayout.h"
#include "ofAppHeadless.h"
#include "renderOptions.h"

class ofImage;
class shaderProgram;

/// A picture read back from the card, rows as OpenGL keeps them (see
/// ofHeadlessPixels; rows() walks them from the top).
using renderedPicture = ofHeadlessPixels;

/// The gallery's grid for every name in blendModeNames.
galleryGrid galleryOfAllModes();

/// What the viewer shows of `base` blended with `blend` at `params`, at the
/// base's extent; with `keepAlpha` also the alpha the shader wrote (the
/// colour is the same either way); colour bytes red first or, with
/// `blueFirst`, blue first (whichever the encoder takes as it is). False,
/// with the reason in `error`, when the surface cannot be made.
bool renderBlend(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, bool keepAlpha,
                 bool blueFirst, renderedPicture& out, std::string& error);

/// Every mode in galleryOfAllModes(), row by row from "Normal": each cell the
/// blend at `params` with that mode, the base scaled to cellWidth x
/// cellHeight, with the mode's name in the band below it (drawModeSheet, as
/// the viewer's sheet draws it).
bool renderGallery(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, int cellWidth,
                   int cellHeight, bool keepAlpha, bool blueFirst, renderedPicture& out, std::string& error);

/// Width and height of a gallery cell for a base of this size.
void galleryCellSize(int requestedWidth, int baseWidth, int baseHeight, int& cellWidth, int& cellHeight);

/// What `options` ask of one base: its gallery or its blend, with the alpha
/// kept or not, read back in the byte order the output type's encoder takes
/// as it is.
bool renderRequested(const renderOptions& options, shaderProgram& shader, ofImage& base, ofImage& blend,
                     renderedPicture& out, std::string& error);
