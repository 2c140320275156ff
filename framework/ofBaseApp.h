// The application object the main loop drives. Hooks are listed in their
// slot order; every body is empty here.
#pragma once
#include <string>
#include <vector>

/// Special keys as keyDown reports them (the window system's number + 256).
constexpr int OF_KEY_F1 = 256 + 1;
constexpr int OF_KEY_F11 = 256 + 11;
constexpr int OF_KEY_LEFT = 256 + 100;
constexpr int OF_KEY_UP = 256 + 101;
constexpr int OF_KEY_RIGHT = 256 + 102;
constexpr int OF_KEY_DOWN = 256 + 103;
constexpr int OF_KEY_PAGE_UP = 256 + 104;
constexpr int OF_KEY_PAGE_DOWN = 256 + 105;
/// Control with a letter comes as the letter's control byte (Ctrl+C is 3);
/// with Shift held too, as that byte + OF_KEY_SHIFT_CONTROL.
constexpr int OF_KEY_SHIFT_CONTROL = 512;
constexpr int ofControlKey(char letter) { return letter & 0x1f; }
constexpr int ofShiftControlKey(char letter) { return OF_KEY_SHIFT_CONTROL + (letter & 0x1f); }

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
    /// The mouse wheel at (x, y): notches > 0 away from the user (up),
    /// < 0 towards the user (down).
    virtual void mouseScrolled(int x, int y, int notches) { (void)x; (void)y; (void)notches; }

    // Files dragged from another program (a file manager), and the
    // clipboard's answers (ofClipboard.h). Positions in window pixels.

    /// A drag of files hovers at (x, y): true when a drop there is taken
    /// (the other program then shows so); asked again at each move.
    virtual bool dragHovering(int x, int y) { (void)x; (void)y; return false; }
    /// The drag left the window, or was dropped.
    virtual void dragEnded() {}
    /// Dropped at (x, y), where dragHovering took it: the URIs in their
    /// order, as sent (file: URIs still escaped). True when something was
    /// done with them (the other program is told whether).
    virtual bool filesDropped(int x, int y, const std::vector<std::string>& uris) {
        (void)x; (void)y; (void)uris;
        return false;
    }
    /// A drop that came to nothing: `why`, in words for the user.
    virtual void dropFailed(const std::string& why) { (void)why; }
    /// The clipboard's data of MIME `type`, as asked with ofRequestClipboard.
    virtual void clipboardReceived(const std::string& type, const std::string& data) { (void)type; (void)data; }
    /// The clipboard's holder gave nothing of the types asked for, or not
    /// in time: `why`, in words for the user.
    virtual void clipboardFailed(const std::string& why) { (void)why; }
};
