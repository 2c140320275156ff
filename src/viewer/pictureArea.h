// The picture area: the part of the window the control panel leaves to the
// picture. With the panel in its place (at the window's top-left) that is
// the space right of it from (650, 10) to the window's right and bottom
// edges; with the panel moved, the wider of the spaces left and right of it,
// the same gap kept between the two; with the panel folded or hidden, the
// whole window. Everything drawn in the picture area (the picture, the
// messages over it) is placed from this one rule.
#pragma once
#include "ofTypes.h"

/// The area in a `windowWidth` by `windowHeight` window, for a panel whose
/// box is `panelBox` and that covers it (`panelOpen`: shown and not
/// folded). Never narrower or lower than 1 pixel.
ofRectangle pictureAreaBeside(const ofRectangle& panelBox, bool panelOpen, float windowWidth, float windowHeight);
