// Drag and drop and the clipboard on the window's X connection: the drop
// target on the window, the clipboard held and asked for through a small
// window of ours that is never shown, the events the tap keeps for them
// handed on, their deadlines kept, and what comes of it told to the
// application's hooks.
//
// X only, no GLUT: the window file starts it once its window is open and
// calls it from its loop.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

class ofBaseApp;

/// Starts it all for `window` (the top-level window) on `display`; its
/// answers go to `app`.
void ofXStartTransfers(Display* display, Window window, ofBaseApp* app);
/// Handles every event the tap kept and every deadline passed by now.
void ofXRunTransfers();
/// Whether events wait for ofXRunTransfers.
bool ofXTransfersPending();
/// Milliseconds until ofXRunTransfers has a deadline to keep; -1 for none.
long long ofXTransfersWaitMillis();
/// True when `error` is one the window's error handler should ignore: a
/// request about another program's window, which may be gone.
bool ofXTransferError(Display* display, const XErrorEvent& error);
