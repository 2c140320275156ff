// The drawing surface's size as the window back end last reported it.
#include "ofAppRunner.h"
#include "ofWindowState.h"

namespace {

int surfaceWidth = 0, surfaceHeight = 0;

}  // namespace

void ofSetSurfaceSize(int width, int height) {
    surfaceWidth = width;
    surfaceHeight = height;
}

int ofGetWidth() { return surfaceWidth; }
int ofGetHeight() { return surfaceHeight; }
