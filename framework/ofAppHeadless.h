// The headless back end: an OpenGL context without any window system (EGL on
// Mesa's surfaceless platform) drawing into a framebuffer object, for
// programs that render to files. Everything else of the framework works on
// it as on the window; frames are read back instead of shown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// Makes a context current with a width x height RGBA framebuffer bound as
/// the drawing surface, and loads the extension entry points. False, with
/// the reason in `error`, when no context or framebuffer can be had.
bool ofSetupHeadless(int width, int height, std::string& error);

/// Makes the drawing surface width x height (a new framebuffer); false when
/// the driver refuses it.
bool ofResizeHeadless(int width, int height, std::string& error);

/// The pixels drawn so far, rows from the top, red first, `channels` bytes
/// each: 4 (RGBA) or 3 (RGB, read as such, which spares a pass over the
/// picture where the alpha is not wanted).
std::vector<uint8_t> ofReadHeadlessPixels(int channels = 4);
