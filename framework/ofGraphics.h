// Drawing state and shapes in window pixels (origin top left, y down), over
// the fixed-function OpenGL pipeline. The current style (colour, fill, line
// width, blending) is kept here so it can be pushed and popped.
#pragma once
#include <string>

// --- Colour -----------------------------------------------------------------
void ofSetHexColor(int hexRRGGBB);                    ///< alpha 255
void ofSetColor(int r, int g, int b, int a = 255);    ///< 0-255 each
void ofSetColorf(float r, float g, float b, float a); ///< 0-1 each

// --- Style ------------------------------------------------------------------
void ofSetLineWidth(float width);
void ofFill();
void ofNoFill();
bool ofGetFill();
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
void ofDisableSmoothing();
/// Saves colour, fill, line width and blending; ofPopStyle restores and
/// re-applies them.
void ofPushStyle();
void ofPopStyle();

// --- Transform --------------------------------------------------------------
void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);

// --- Clipping ---------------------------------------------------------------
/// Draws only inside the rectangle from here until the matching ofPopClip.
/// (x, y) is its top-left corner in window pixels; the edges are truncated
/// toward zero as the window's bottom-up rows are counted, and a negative
/// size clips everything away.
void ofPushClip(float x, float y, float w, float h);
/// Back to the clipping before the matching ofPushClip (none at the start).
void ofPopClip();

// --- Shapes -----------------------------------------------------------------
void ofLine(float x1, float y1, float x2, float y2);
/// Filled or outlined as the fill flag says.
void ofRect(float x, float y, float w, float h);
/// By centre and full width and height.
void ofEllipse(float centreX, float centreY, float w, float h);

// --- Text -------------------------------------------------------------------
/// Bitmap text, (x, y) the baseline of the first line; see ofBitmapFont.h.
void ofDrawBitmapString(const std::string& text, float x, float y);

// --- Frame set-up (called by the main loop, and by tests) -------------------
/// Clear colour of every frame, 0-255.
void ofBackground(int r, int g, int b);
/// Viewport = the whole window, clear colour and depth, pixel projection
/// (z = 0 maps to window pixels), default style.
void ofBeginFrame(int windowWidth, int windowHeight);
