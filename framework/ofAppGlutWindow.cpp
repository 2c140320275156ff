// The window, the main loop and the input callbacks, on freeglut. This is the
// only file of the framework that knows GLUT; everything else is plain
// OpenGL, so another window back end would replace this file alone.
#include "ofAppRunner.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glxew.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofMainLoop.h"
#include "ofPictureHeap.h"
#include "ofTime.h"
#include "ofWindowState.h"
#include "ofXTransfers.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

ofBaseApp* application = nullptr;
bool windowOpen = false;
// Set by the first exit handler to run: GLUT closes its window at exit and
// calls the close callback then, which must not turn a failure (the X
// server gone, say) into a success.
bool exiting = false;
bool firstFrameDrawn = false;
Clock::time_point previousTurn;
// Buttons held down, in the order they were pressed: a drag reports the
// latest one still held, so a second button pressed and released during a
// drag does not change what the first one's drag is.
std::vector<int> heldButtons;
constexpr int escapeKey = 27;

// The window as the X server knows it. A window can be destroyed outright at
// any moment, not only asked to close with the delete message GLUT passes to
// the close callback, and of that GLUT says nothing: it sees the window
// hidden and draws it no more, so no frame would ever find out. The loop asks
// the server whether the window still exists, and an error about the window
// that any other request runs into (the next frame asks for its size) is the
// same news, not a failure that ends the program.
Display* xDisplay = nullptr;
Window xWindow = 0;
bool windowDestroyed = false;
XErrorHandler otherErrors = nullptr;

int xError(Display* display, XErrorEvent* error) {
    if (xWindow != 0 && error->resourceid == xWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        windowDestroyed = true;
        return 0;
    }
    // A drag's source or a paste's requestor that went away meanwhile.
    if (ofXTransferError(display, *error)) return 0;
    return otherErrors ? otherErrors(display, error) : 0;
}

// Asked each time the loop wakes: the window's end is an event on the
// connection (its structure changing), so a loop at rest wakes for it too.
bool windowGone() {
    if (windowDestroyed) return true;
    XWindowAttributes attributes;
    if (xDisplay && !XGetWindowAttributes(xDisplay, xWindow, &attributes)) windowDestroyed = true;
    return windowDestroyed;
}

// GLUT numbers the wheel as buttons 3 to 6; those are scrolls, not presses.
bool isPressButton(int button) { return button >= 0 && button <= 2; }
constexpr int wheelUpButton = 3, wheelDownButton = 4;

// One turn: update, clear, pixel projection, draw, swap. The loop runs it
// when a frame is due; GLUT runs it for damage (an expose), and a turn
// always draws the whole window.
void display() {
    ofStartDueFrame(ofGetElapsedTimeMillis());
    previousTurn = Clock::now();
    application->update();
    const int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    if (windowDestroyed) return;  // the loop ends the program next
    ofBeginFrame(width, height);
    application->draw();
    glutSwapBuffers();
    firstFrameDrawn = true;
    ofNoteFrameShown();
    ofFreeReplacedPictures();
}

// How long to wait before the next turn: negative while none is due; once
// one is, what the frame-rate cap still asks (target minus the time since
// the previous turn, after the first frame), to the microsecond, so that
// frames come at the rate itself rather than a millisecond late each.
std::chrono::microseconds timeUntilTurn() {
    using std::chrono::microseconds;
    const long long due = ofMillisUntilDue(ofGetElapsedTimeMillis());
    if (due != 0) return microseconds(due < 0 ? -1 : due * 1000);
    const int targetFrameMillis = ofGetTargetFrameMillis();
    if (!firstFrameDrawn || targetFrameMillis <= 0) return microseconds(0);
    const auto left = std::chrono::duration_cast<microseconds>(previousTurn + std::chrono::milliseconds(targetFrameMillis) -
                                                               Clock::now());
    return std::max(microseconds(0), left);
}

// Sleeps until an X event, a watched descriptor or the next due turn, and
// hands what arrived on: X events to GLUT's callbacks, descriptors to their
// watchers. With nothing due the wait has no end, so a window at rest costs
// no time at all.
[[noreturn]] void mainLoop() {
    Display* connection = glXGetCurrentDisplay();
    for (;;) {
        glutMainLoopEvent();
        ofXRunTransfers();
        if (windowGone()) std::exit(0);
        std::chrono::microseconds wait = timeUntilTurn();
        if (wait.count() == 0) {
            display();
            continue;
        }
        // Events Xlib read while the frame was drawn and swapped wait in its
        // queue, not on the connection.
        if (connection && (XPending(connection) > 0 || ofXTransfersPending())) continue;
        // A transfer's deadline wakes the loop too.
        const long long transferWait = ofXTransfersWaitMillis();
        if (transferWait >= 0 && (wait.count() < 0 || transferWait * 1000 < wait.count())) {
            if (transferWait == 0) continue;
            wait = std::chrono::microseconds(transferWait * 1000);
        }
        std::vector<ofWatchedDescriptor> watched = ofWatchedDescriptors();
        std::vector<pollfd> fds;
        if (connection) fds.push_back({ConnectionNumber(connection), POLLIN, 0});
        for (const ofWatchedDescriptor& w : watched) fds.push_back({w.fd, POLLIN, 0});
        // A far time is waited for a second at a time.
        const long long waitMicros = std::min<long long>(wait.count(), 1000000);
        const timespec timeout{time_t(waitMicros / 1000000), long(waitMicros % 1000000) * 1000};
        if (ppoll(fds.data(), nfds_t(fds.size()), wait.count() < 0 ? nullptr : &timeout, nullptr) <= 0) continue;
        const size_t first = connection ? 1 : 0;
        for (size_t i = 0; i < watched.size(); ++i)
            if (fds[first + i].revents & (POLLIN | POLLERR | POLLHUP)) watched[i].onReadable();
    }
}

// Every input event, a resize and a change of the window's visibility may
// change what the window should show: a frame follows each.
template <class... Arguments>
struct redrawAfter {
    template <void (*hook)(Arguments...)>
    static void call(Arguments... arguments) {
        ofNoteInput();
        ofRequestRedraw();
        hook(arguments...);
    }
};

void windowStatus(int) { ofRequestRedraw(); }

void reshape(int w, int h) {
    ofSetSurfaceSize(w, h);
    application->windowResized(w, h);
}

void keyDown(int key) {
    application->keyDown(key);
    if (key == escapeKey) std::exit(0);
}

// The modifiers GLUT knows only inside its input callbacks, kept for the
// hooks those callbacks run.
void noteModifiers() { ofSetKeyModifiers((glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0); }

// Control with a letter is its control byte; with Shift too, that apart.
void keyboard(unsigned char key, int, int) {
    noteModifiers();
    const int modifiers = glutGetModifiers();
    const bool shiftControl = (modifiers & GLUT_ACTIVE_CTRL) && (modifiers & GLUT_ACTIVE_SHIFT);
    keyDown(shiftControl && key >= 1 && key <= 26 ? OF_KEY_SHIFT_CONTROL + key : key);
}
void keyboardUp(unsigned char key, int, int) { application->keyUp(key); }
void special(int key, int, int) {
    noteModifiers();
    keyDown(key + 256);
}
void specialUp(int key, int, int) { application->keyUp(key + 256); }

void mouse(int button, int state, int x, int y) {
    if (!firstFrameDrawn) return;
    if (!isPressButton(button)) {
        // Each notch is a press and a release of its button; one counts.
        if (state == GLUT_DOWN && (button == wheelUpButton || button == wheelDownButton))
            application->mouseScrolled(x, y, button == wheelUpButton ? 1 : -1);
        return;
    }
    heldButtons.erase(std::remove(heldButtons.begin(), heldButtons.end(), button), heldButtons.end());
    if (state == GLUT_DOWN) {
        heldButtons.push_back(button);
        application->mouseDown(x, y, button);
    } else {
        application->mouseUpAt(x, y, button);
        application->mouseUp();
    }
}

void motion(int x, int y) {
    if (firstFrameDrawn) application->mouseDrag(x, y, heldButtons.empty() ? 0 : heldButtons.back());
}

void passiveMotion(int x, int y) {
    if (firstFrameDrawn) application->mouseMoved(x, y);
}

void closeWindow() {
    if (!exiting) std::exit(0);
}

// What desktops match the window with its program by: its class (the menu
// entry's StartupWMClass names it) and the process that owns it.
void nameWindow(Display* display, Window window) {
    char name[] = "quorvane", className[] = "Quorvane";
    XClassHint hint;
    hint.res_name = name;
    hint.res_class = className;
    XSetClassHint(display, window, &hint);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XFlush(display);
}

// The window's requests, once it is open.
class glutWindowBackEnd : public ofWindowBackEnd {
public:
    void setTitle(const std::string& title) override { glutSetWindowTitle(title.c_str()); }

    void toggleFullScreen() override { glutFullScreenToggle(); }

    void setVerticalSync(bool on) override {
        const int interval = on ? 1 : 0;
        Display* display = glXGetCurrentDisplay();
        GLXDrawable drawable = glXGetCurrentDrawable();
        if (GLXEW_EXT_swap_control && display) {
            glXSwapIntervalEXT(display, drawable, interval);
        } else if (GLXEW_MESA_swap_control) {
            glXSwapIntervalMESA(unsigned(interval));
        } else if (GLXEW_SGI_swap_control && on) {
            glXSwapIntervalSGI(interval);
        }
    }
};

glutWindowBackEnd glutBackEnd;

}  // namespace

bool ofSetupOpenGL(int width, int height) {
    if (windowOpen) return true;
    // GLUT's own initialiser quits the process when no display can be
    // opened; check first so callers get a plain false instead.
    Display* probe = XOpenDisplay(nullptr);
    if (!probe) return false;
    int argc = 1;
    char name[] = "quorvane";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    // Registered after GLUT's own exit handler, so run before it.
    std::atexit([] { exiting = true; });
#if defined(__SANITIZE_ADDRESS__)
    // GLUT closes its display at exit, and the GL driver is unloaded with
    // it. Exit handlers run last registered first, so in a sanitized build
    // this leak check runs before that, while the driver's frames still carry
    // its library's name for the suppression file to match.
    std::atexit(__lsan_do_leak_check);
#endif
    // Closed only now: an X server that resets when its last client leaves
    // (Xvfb does by default) would otherwise refuse GLUT's connection while
    // it resets after the probe's.
    XCloseDisplay(probe);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutInitWindowPosition(0, 0);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    ofKeepFreedPictureMemory();
    if (glutCreateWindow(name) <= 0) return false;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    windowOpen = true;
    xDisplay = glXGetCurrentDisplay();
    xWindow = glXGetCurrentDrawable();
    otherErrors = XSetErrorHandler(xError);
    if (xDisplay && xWindow) nameWindow(xDisplay, xWindow);
    ofSetWindowBackEnd(&glutBackEnd);
    ofSetSurfaceSize(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    ofBeginFrame(width, height);
    return true;
}

void ofRunApp(ofBaseApp* app) {
    application = app;
    glutDisplayFunc(display);
    glutReshapeFunc(redrawAfter<int, int>::call<reshape>);
    glutWindowStatusFunc(windowStatus);
    glutKeyboardFunc(redrawAfter<unsigned char, int, int>::call<keyboard>);
    glutKeyboardUpFunc(redrawAfter<unsigned char, int, int>::call<keyboardUp>);
    glutSpecialFunc(redrawAfter<int, int, int>::call<special>);
    glutSpecialUpFunc(redrawAfter<int, int, int>::call<specialUp>);
    glutMouseFunc(redrawAfter<int, int, int, int>::call<mouse>);
    glutMotionFunc(redrawAfter<int, int>::call<motion>);
    glutPassiveMotionFunc(passiveMotion);
    glutCloseFunc(closeWindow);
    if (xDisplay) ofXStartTransfers(xDisplay, xWindow, application);
    application->setup();
    application->update();
    ofRequestRedraw();
    mainLoop();
}

void ofSwapBuffers() {
    if (windowOpen) glutSwapBuffers();
}
