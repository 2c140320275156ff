// The window and the main loop (the only part of the framework that knows
// the window system).
#pragma once
#include <string>
#include "ofBaseApp.h"

/// Opens the double-buffered RGBA window with depth, not full screen, makes
/// its OpenGL context current and loads the extension entry points. Returns
/// false when no window or context can be had.
bool ofSetupOpenGL(int width, int height);

/// Runs `app` for the rest of the process: setup, update, then every turn
/// frame-rate wait, update, clear, pixel projection, draw, swap. Does not
/// return; Escape or closing the window ends the process with status 0.
[[noreturn]] void ofRunApp(ofBaseApp* app);

/// Size of the window (or of the headless drawing surface); 0 before one
/// exists.
int ofGetWidth();
int ofGetHeight();
void ofSetWindowTitle(const std::string& title);
/// Frame-rate cap; 0 or less turns the cap off.
void ofSetFrameRate(int framesPerSecond);
/// Swap interval 1 (or 0) where the GLX swap-control extensions are offered.
void ofSetVerticalSync(bool on);
/// Shows what was drawn (tests that draw outside the loop use it).
void ofSwapBuffers();
