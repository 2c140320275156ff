// The application object the main loop drives. Hooks are listed in their
// slot order; every body is empty here.
#pragma once

/// Special keys as keyDown reports them (the window system's number + 256).
constexpr int OF_KEY_F1 = 256 + 1;
constexpr int OF_KEY_F11 = 256 + 11;
constexpr int OF_KEY_LEFT = 256 + 100;
constexpr int OF_KEY_UP = 256 + 101;
constexpr int OF_KEY_RIGHT = 256 + 102;
constexpr int OF_KEY_DOWN = 256 + 103;
constexpr int OF_KEY_PAGE_UP = 256 + 104;
constexpr int OF_KEY_PAGE_DOWN = 256 + 105;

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
    /// The mouse wheel at (x, y): notches > 0 away from the user (up),
    /// < 0 towards the user (down).
    virtual void mouseScrolled(int x, int y, int notches) { (void)x; (void)y; (void)notches; }
};
