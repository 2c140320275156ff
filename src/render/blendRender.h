// Rendering blends to files without a window, for the command-line
// renderer: the viewer's draw pass on the headless back end, band by band
// (tiledRender.h) or, for a gallery, whole, each picture written by a
// bandWriter while it draws.
#pragma once
#include <string>

#include "blendPass.h"
#include "modeSheetLayout.h"
#include "renderOptions.h"
#include "tiledRender.h"

class ofImage;
class shaderProgram;

/// The gallery's grid for every name in blendModeNames.
galleryGrid galleryOfAllModes();

/// Width and height of a gallery cell for a base of this size.
void galleryCellSize(int requestedWidth, int baseWidth, int baseHeight, int& cellWidth, int& cellHeight);

/// How a render to a file ended.
enum class renderOutcome {
    written,
    inputFailed,  ///< an input picture failed: its own reason says why
    drawFailed,   ///< the card refused: "cannot draw" and the reason
    writeFailed,  ///< the file could not be written: the reason
};

/// Writes what the viewer shows of `base` (width x height) blended with
/// `blend` at `options.params` to `path`, in `options.save`'s type, with the
/// shader's alpha when `options.keepAlpha`; drawn and written band by band
/// (`layout`).
renderOutcome writeBlend(const renderOptions& options, shaderProgram& shader, renderInput& base, int width,
                         int height, renderInput& blend, const bandLayout& layout, const std::string& path,
                         std::string& error);

/// Writes the gallery of `base` with `blend` (both uploaded): every mode of
/// galleryOfAllModes(), row by row from "Normal", each cell the blend with
/// that mode, the base scaled to the cell, with the mode's name in the band
/// below it: drawModeSheet, as the viewer's sheet draws it.
renderOutcome writeGallery(const renderOptions& options, shaderProgram& shader, ofImage& base, ofImage& blend,
                           const std::string& path, std::string& error);
