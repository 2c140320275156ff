// The headless back end: an OpenGL context without any window system (EGL on
// Mesa's surfaceless platform) drawing into a framebuffer object, for
// programs that render to files. Everything else of the framework works on
// it as on the window; frames are read back instead of shown.
#pragma once
#include <cstdint>
#include <string>

/// Makes a context current with a width x height RGBA framebuffer bound as
/// the drawing surface, and loads the extension entry points. False, with
/// the reason in `error`, when no context or framebuffer can be had.
bool ofSetupHeadless(int width, int height, std::string& error);

/// Makes the drawing surface width x height (a new framebuffer); false when
/// the driver refuses it.
bool ofResizeHeadless(int width, int height, std::string& error);

/// Starts a frame of width x height in the bottom-left corner of the
/// drawing surface (viewport, cleared, pixel projection), the surface first
/// made at least that large: a band of a larger picture drawn as a picture
/// of its own into a small framebuffer, or a whole picture. False when the
/// driver refuses the size.
bool ofBeginHeadlessBand(int width, int height, std::string& error);

/// Reads the frame begun last as RGBA, red first, into `into`: its bottom
/// row first (as OpenGL keeps rows), `rowPixels` pixels from one row to the
/// next (a band of a wider picture is read into its place).
void ofReadHeadlessBand(uint8_t* into, int rowPixels);
