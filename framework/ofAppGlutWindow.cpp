// The window, the main loop and the input callbacks, on freeglut. This is the
// only file of the framework that knows GLUT; everything else is plain
// OpenGL, so another window back end would replace this file alone.
#include "ofAppRunner.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glxew.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ofGraphics.h"
#include "ofWindowState.h"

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
Clock::time_point lastAsked;
XErrorHandler otherErrors = nullptr;

int xError(Display* display, XErrorEvent* error) {
    if (xWindow != 0 && error->resourceid == xWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        windowDestroyed = true;
        return 0;
    }
    return otherErrors ? otherErrors(display, error) : 0;
}

bool windowGone() {
    if (windowDestroyed) return true;
    // At most 20 times a second: while the window is hidden the loop turns
    // without a pause.
    const Clock::time_point now = Clock::now();
    if (xDisplay && now - lastAsked >= std::chrono::milliseconds(50)) {
        lastAsked = now;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(xDisplay, xWindow, &attributes)) windowDestroyed = true;
    }
    return windowDestroyed;
}

// GLUT numbers the wheel as buttons 3 to 6; those are scrolls, not presses.
bool isPressButton(int button) { return button >= 0 && button <= 2; }

void frameRateWait() {
    const int targetFrameMillis = ofGetTargetFrameMillis();
    if (targetFrameMillis <= 0) return;
    Clock::time_point now = Clock::now();
    if (firstFrameDrawn) {
        auto sinceLast = std::chrono::duration_cast<std::chrono::milliseconds>(now - previousTurn).count();
        long long wait = targetFrameMillis - sinceLast;
        if (wait >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    previousTurn = Clock::now();
}

void display() {
    frameRateWait();
    application->update();
    const int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    if (windowDestroyed) return;  // the loop ends the program next
    ofBeginFrame(width, height);
    application->draw();
    glutSwapBuffers();
    firstFrameDrawn = true;
}

void idle() {
    if (windowGone()) std::exit(0);
    glutPostRedisplay();
}

void reshape(int w, int h) {
    ofSetSurfaceSize(w, h);
    application->windowResized(w, h);
}

void keyDown(int key) {
    application->keyDown(key);
    if (key == escapeKey) std::exit(0);
}

void keyboard(unsigned char key, int, int) { keyDown(key); }
void keyboardUp(unsigned char key, int, int) { application->keyUp(key); }
void special(int key, int, int) { keyDown(key + 256); }
void specialUp(int key, int, int) { application->keyUp(key + 256); }

void mouse(int button, int state, int x, int y) {
    if (!firstFrameDrawn || !isPressButton(button)) return;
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

// The window's requests, once it is open.
class glutWindowBackEnd : public ofWindowBackEnd {
public:
    void setTitle(const std::string& title) override { glutSetWindowTitle(title.c_str()); }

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
    if (glutCreateWindow(name) <= 0) return false;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    windowOpen = true;
    xDisplay = glXGetCurrentDisplay();
    xWindow = glXGetCurrentDrawable();
    otherErrors = XSetErrorHandler(xError);
    ofSetWindowBackEnd(&glutBackEnd);
    ofSetSurfaceSize(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    ofBeginFrame(width, height);
    return true;
}

void ofRunApp(ofBaseApp* app) {
    application = app;
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(special);
    glutSpecialUpFunc(specialUp);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(passiveMotion);
    glutCloseFunc(closeWindow);
    application->setup();
    application->update();
    glutMainLoop();
    std::exit(0);
}

void ofSwapBuffers() {
    if (windowOpen) glutSwapBuffers();
}
