// The headless back end on EGL's surfaceless platform with a framebuffer
// object as the target. No window system is touched, so it runs on machines
// without a display.
#include "ofAppHeadless.h"

#include <GL/glew.h>

#include <algorithm>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "ofAppRunner.h"
#include "ofFrameBuffer.h"
#include "ofGraphics.h"
#include "ofWindowState.h"

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
// Lives as long as the process: the context it belongs to is never torn down.
ofFrameBuffer& surface = *new ofFrameBuffer();
int surfaceWidth = 0, surfaceHeight = 0;  ///< the size bands were drawn into last

bool fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

bool makeContext(std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return fail(error, "EGL offers no platform displays");
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return fail(error, "no surfaceless EGL display (Mesa's EGL is needed)");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(error, "EGL offers no desktop OpenGL");
    // A compatibility context: the drawing layer uses the fixed pipeline.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return fail(error, "EGL made no OpenGL 2.1 context");
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fail(error, "the OpenGL context cannot be made current without a surface");
    return true;
}

bool loadEntryPoints(std::string& error) {
    glewExperimental = GL_TRUE;
    // GLEW loads the OpenGL entry points first and then asks for a GLX
    // display, which a surfaceless context has not: that answer is expected.
    GLenum result = glewInit();
    if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) return fail(error, "the OpenGL entry points did not load");
    if (!glGenFramebuffers || !glCreateProgram) return fail(error, "OpenGL 2.0 shaders or framebuffer objects are missing");
    return true;
}

}  // namespace

bool ofResizeHeadless(int width, int height, std::string& error) {
    if (context == EGL_NO_CONTEXT) return fail(error, "no OpenGL context");
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width <= 0 || height <= 0 || width > largest || height > largest)
        return fail(error, "the driver draws at most " + std::to_string(largest) + " pixels a side");
    if (!surface.allocate(width, height))
        return fail(error, "the driver made no framebuffer of " + std::to_string(width) + " x " + std::to_string(height));
    surfaceWidth = width;
    surfaceHeight = height;
    surface.bindAsTarget();
    ofSetSurfaceSize(width, height);
    ofBeginFrame(width, height);
    return true;
}

bool ofSetupHeadless(int width, int height, std::string& error) {
    if (context == EGL_NO_CONTEXT && (!makeContext(error) || !loadEntryPoints(error))) return false;
    return ofResizeHeadless(width, height, error);
}

bool ofBeginHeadlessBand(int width, int height, std::string& error) {
    if (context == EGL_NO_CONTEXT) return fail(error, "no OpenGL context");
    if (width <= 0 || height <= 0) return fail(error, "nothing to draw");
    // Grown only: bands of one picture, and the pictures of a batch, reuse it.
    if (width > surfaceWidth || height > surfaceHeight) {
        const int w = std::max(width, surfaceWidth), h = std::max(height, surfaceHeight);
        if (!ofResizeHeadless(w, h, error)) return false;
        surfaceWidth = w;
        surfaceHeight = h;
    }
    surface.bindAsTarget();
    ofSetSurfaceSize(width, height);
    ofBeginFrame(width, height);
    return true;
}

void ofReadHeadlessBand(uint8_t* into, int rowPixels) {
    GLint previousPack = 4, previousLength = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &previousLength);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
    glReadPixels(0, 0, ofGetWidth(), ofGetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, into);
    glPixelStorei(GL_PACK_ROW_LENGTH, previousLength);
    glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
}
