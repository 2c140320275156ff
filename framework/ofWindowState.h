// What a window back end (the GLUT window, the headless context) tells the
// rest of the framework: the size of the surface frames are drawn into.
// Kept apart from the back ends so that drawing code (the control panel's
// clipping, the overlay's placement) needs no window system.
#pragma once

/// Records the drawing surface's size; ofGetWidth and ofGetHeight report it.
void ofSetSurfaceSize(int width, int height);
