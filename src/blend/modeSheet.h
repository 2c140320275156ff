// The sheet's draw pass: every blend mode of the two pictures at once, laid
// out by a modeSheetLayout, each cell the viewer's draw pass with that mode
// and a band with the mode's name below it. quorvane-render's gallery and
// the viewer's sheet both draw with it, so a cell on screen is the gallery's
// cell of the same mode.
#pragma once
#include "blendControls.h"
#include "modeSheetLayout.h"

class ofImage;
class shaderProgram;

/// Draws `sheet` with its top-left corner at (x, y): each cell `params` with
/// the cell's mode, the whole base fitted into the cell (from the reduced
/// levels of both pictures when the cell is smaller than the base), its
/// name in white on a black band below it. What lies between the cells is
/// left as it is.
void drawModeSheet(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                   const modeSheetLayout& sheet, float x, float y);
