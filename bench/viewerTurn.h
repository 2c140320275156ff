// One turn of the viewer's loop, as the window's main loop runs it, for the
// benchmarks that drive the application object themselves.
#pragma once

class testApp;

/// The swap, then a wait until the card has drawn the frame, so that a clock
/// read afterwards counts the drawing.
void finishFrame();

/// A key pressed and let go, as the window delivers them before a turn.
void pressKey(testApp& app, int key);

/// update, the frame begun at the window's size, draw and the swap; with
/// `finished` the swap is finishFrame's.
void viewerTurn(testApp& app, bool finished = true);
