// The drawing surface's size as the window back end last reported it, the
// frame-rate cap, and the window requests handed to the back end that opened
// a window (dropped when there is none).
#include "ofAppRunner.h"
#include "ofWindowState.h"

namespace {

int surfaceWidth = 0, surfaceHeight = 0;
int targetFrameMillis = 0;
ofWindowBackEnd* windowBackEnd = nullptr;
bool shiftHeld = false;

}  // namespace

void ofSetSurfaceSize(int width, int height) {
    surfaceWidth = width;
    surfaceHeight = height;
}

int ofGetWidth() { return surfaceWidth; }
int ofGetHeight() { return surfaceHeight; }

void ofSetFrameRate(int framesPerSecond) {
    targetFrameMillis = framesPerSecond > 0 ? 1000 / framesPerSecond : 0;
}

int ofGetTargetFrameMillis() { return targetFrameMillis; }

void ofSetWindowBackEnd(ofWindowBackEnd* backEnd) { windowBackEnd = backEnd; }

void ofSetWindowTitle(const std::string& title) {
    if (windowBackEnd) windowBackEnd->setTitle(title);
}

void ofSetVerticalSync(bool on) {
    if (windowBackEnd) windowBackEnd->setVerticalSync(on);
}

void ofToggleFullScreen() {
    if (windowBackEnd) windowBackEnd->toggleFullScreen();
}

void ofSetKeyModifiers(bool shift) { shiftHeld = shift; }

bool ofGetShiftHeld() { return shiftHeld; }
