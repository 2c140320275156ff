// What a window back end (the GLUT window, the headless context) and the
// rest of the framework tell each other: the size of the surface frames are
// drawn into, the frame-rate cap the main loop keeps, and the window's own
// requests (title, vertical sync), forwarded to the back end that opened a
// window. Kept apart from the back ends so that drawing code (the control
// panel's clipping, the overlay's placement) and the application's setup
// need no window system: a program that opens no window links none.
#pragma once
#include <string>

/// Records the drawing surface's size; ofGetWidth and ofGetHeight report it.
void ofSetSurfaceSize(int width, int height);

/// Milliseconds a turn of the main loop should last at least, from
/// ofSetFrameRate; 0 when there is no cap.
int ofGetTargetFrameMillis();

/// A window back end's answers to the requests only a window can carry out.
class ofWindowBackEnd {
public:
    virtual ~ofWindowBackEnd() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setVerticalSync(bool on) = 0;
    virtual void toggleFullScreen() {}
};

/// The modifier keys held at the input event being handled (the back end
/// sets them before it calls the key hooks).
void ofSetKeyModifiers(bool shift);

/// Makes `backEnd` the one ofSetWindowTitle and ofSetVerticalSync reach
/// (nullptr: none, and those requests are dropped, as with no window).
void ofSetWindowBackEnd(ofWindowBackEnd* backEnd);
