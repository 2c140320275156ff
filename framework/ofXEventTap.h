// The X events of drag and drop and of the selections, taken off the
// window's connection as Xlib reads them. freeglut's loop reads the
// connection itself and drops every event it has no use for, and it may read
// more while it runs, so looking at Xlib's queue before it runs would miss
// what arrives meanwhile; a hook on Xlib's conversion of each event off the
// wire sees every one first, keeps ours aside and passes the rest on.
//
// Requests about other programs' windows (a drag's source, a paste's
// requestor) may fail at any moment, when such a window is gone: their
// errors are told apart here, so that the window's error handler ignores
// them instead of ending the program.
//
// X only, no GLUT; one thread (the main loop's).
#pragma once
#include <X11/Xlib.h>

#include <functional>

/// Installs the tap on `display`: every event `ours` accepts is kept for
/// ofXTakeEvent instead of going to Xlib's queue. `ours` runs inside Xlib
/// (its display locked) and must make no Xlib call. Key and button presses
/// pass through, their server time noted.
void ofXTapEvents(Display* display, std::function<bool(const XEvent&)> ours);
/// The oldest event kept; false when none waits.
bool ofXTakeEvent(XEvent& event);
bool ofXEventsTaken();
/// The server time of the last key or button press seen (what a selection
/// taken or asked for because of it is stamped with); CurrentTime before.
Time ofXLastInputTime();

/// While one lives, the errors of the requests sent on `display` are
/// another program's window gone, not ours: ofXIsForeignError knows them
/// whenever they arrive.
class ofXForeignRequests {
public:
    explicit ofXForeignRequests(Display* display);
    ~ofXForeignRequests();
    ofXForeignRequests(const ofXForeignRequests&) = delete;
    ofXForeignRequests& operator=(const ofXForeignRequests&) = delete;

private:
    Display* display;
    unsigned long first;
};
/// True when `error` answers a request sent inside an ofXForeignRequests.
bool ofXIsForeignError(Display* display, const XErrorEvent& error);
