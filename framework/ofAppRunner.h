// The window and the main loop. Opening the window, running the loop and
// swapping are the window back end's (the only part of the framework that
// knows the window system); the size, the title, the frame rate and the
// vertical sync are asked of ofWindowState, which forwards what only a window
// can do to the back end once one is open, so code that merely sets them
// (the application's setup) needs no window system to link.
#pragma once
#include <string>
#include "ofBaseApp.h"

/// Opens the double-buffered RGBA window with depth, not full screen, makes
/// its OpenGL context current and loads the extension entry points. Returns
/// false when no window or context can be had.
bool ofSetupOpenGL(int width, int height);

/// Runs `app` for the rest of the process: setup, update, then every turn
/// frame-rate wait, update, clear, pixel projection, draw, swap. A turn is
/// taken only when a frame is due (ofMainLoop.h): after every input event,
/// resize or change of the window's visibility, when the window was damaged,
/// and when the application asks; between them the process sleeps. Does not
/// return; Escape or closing the window ends the process with status 0.
[[noreturn]] void ofRunApp(ofBaseApp* app);

/// Size of the window (or of the headless drawing surface); 0 before one
/// exists.
int ofGetWidth();
int ofGetHeight();
/// The window's title; nothing without an open window.
void ofSetWindowTitle(const std::string& title);
/// Frame-rate cap of the main loop (kept for a loop that starts later); 0
/// or less turns the cap off.
void ofSetFrameRate(int framesPerSecond);
/// Swap interval 1 (or 0) where the GLX swap-control extensions are
/// offered; nothing without an open window.
void ofSetVerticalSync(bool on);
/// Full screen on or off (the window's size follows; a resize is reported
/// as any other); nothing without an open window.
void ofToggleFullScreen();
/// Whether Shift was held at the key event being handled.
bool ofGetShiftHeld();
/// Shows what was drawn (tests that draw outside the loop use it).
void ofSwapBuffers();
