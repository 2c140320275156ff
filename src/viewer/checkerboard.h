// The checkerboard shown behind a picture's transparent pixels (key t), as
// picture programs show transparency: squares of two greys, fixed to the
// window.
#pragma once
#include "ofTypes.h"

/// Fills `rect` (window pixels) with the checkerboard.
void drawCheckerboard(const ofRectangle& rect);
