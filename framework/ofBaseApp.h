// The application object the main loop drives. Hooks are listed in their
// slot order; every body is empty here.
#pragma once

class ofBaseApp {
public:
    virtual ~ofBaseApp() = default;
    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}
    virtual void windowResized(int w, int h) { (void)w; (void)h; }
    /// Printable keys as their byte, special keys (arrows, F keys) + 256.
    virtual void keyDown(int key) { (void)key; }
    virtual void keyUp(int key) { (void)key; }
    virtual void mouseMoved(int x, int y) { (void)x; (void)y; }
    /// Button numbers: 0 first (left), 1 middle, 2 right.
    virtual void mouseDrag(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mouseDown(int x, int y, int button) { (void)x; (void)y; (void)button; }
    /// Called on release, after mouseUpAt.
    virtual void mouseUp() {}
    virtual void mouseUpAt(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void audioReceived(float* input, int bufferSize, int channels) { (void)input; (void)bufferSize; (void)channels; }
    virtual void audioRequested(float* output, int bufferSize, int channels) { (void)output; (void)bufferSize; (void)channels; }
};
