// The headless back end: an OpenGL context without any window system (EGL on
// Mesa's surfaceless platform) drawing into a framebuffer object, for
// programs that render to files. Everything else of the framework works on
// it as on the window; frames are read back instead of shown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ofPixelRows.h"

/// Makes a context current with a width x height RGBA framebuffer bound as
/// the drawing surface, and loads the extension entry points. False, with
/// the reason in `error`, when no context or framebuffer can be had.
bool ofSetupHeadless(int width, int height, std::string& error);

/// Makes the drawing surface width x height (a new framebuffer); false when
/// the driver refuses it.
bool ofResizeHeadless(int width, int height, std::string& error);

/// The pixels drawn so far as OpenGL keeps them: rows from the bottom, each
/// padded to a multiple of 4 bytes (as FreeImage lays out its bitmaps too),
/// so that nothing needs to be moved after reading.
struct ofHeadlessPixels {
    std::vector<uint8_t> bytes;
    long rowBytes = 0;
    int width = 0, height = 0, channels = 0;
    bool blueFirst = false;
    /// The rows, top row first (a negative stride).
    ofPixelRows rows() const;
};

/// Reads the surface with `channels` bytes a pixel (3: RGB, 4: RGBA), red
/// first or, with `blueFirst`, blue first.
ofHeadlessPixels ofReadHeadlessPixels(int channels, bool blueFirst);
