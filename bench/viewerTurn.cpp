// One turn of the viewer's loop.
#include "viewerTurn.h"

#include <GL/glew.h>

#include "ofMain.h"
#include "testApp.h"

void finishFrame() {
    ofSwapBuffers();
    glFinish();
}

void pressKey(testApp& app, int key) {
    app.keyDown(key);
    app.keyUp(key);
}

void viewerTurn(testApp& app, bool finished) {
    app.update();
    ofBeginFrame(ofGetWidth(), ofGetHeight());
    app.draw();
    if (finished) finishFrame();
    else ofSwapBuffers();
}
