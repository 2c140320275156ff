// The offscreen frame: a framebuffer object with one RGBA8 colour texture.
#include "ofFrameBuffer.h"

#include <GL/glew.h>

ofFrameBuffer::~ofFrameBuffer() { release(); }

void ofFrameBuffer::release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (colorTexture) glDeleteTextures(1, &colorTexture);
    framebuffer = colorTexture = 0;
    width = height = 0;
}

bool ofFrameBuffer::allocate(int w, int h) {
    if (framebuffer && w == width && h == height) return true;
    release();
    if (w <= 0 || h <= 0 || !glGenFramebuffers || !glBlitFramebuffer) return false;
    GLint previousFramebuffer = 0, previousTexture = 0, previousUnit = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glActiveTexture(GLenum(previousUnit));
    if (!complete) {
        release();
        return false;
    }
    width = w;
    height = h;
    return true;
}

void ofFrameBuffer::bindAsTarget() {
    if (framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// Taking the copy is a texture copy from the framebuffer being drawn (its
// back buffer for a double-buffered window); putting it back is a blit. A
// software driver builds the code of a blit at its first use, so the copy
// that follows the first frame costs nothing of the kind.
void ofFrameBuffer::copyFromTarget() {
    if (!framebuffer) return;
    GLint target = 0, read = 0, readBuffer = 0, drawBuffer = 0, previousTexture = 0, previousUnit = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(target));
    glReadBuffer(GLenum(target == 0 ? drawBuffer : GL_COLOR_ATTACHMENT0));
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glActiveTexture(GLenum(previousUnit));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glReadBuffer(GLenum(readBuffer));
}

void ofFrameBuffer::copyToTarget() {
    if (!framebuffer) return;
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    // The copy is exact only with nothing between the two buffers.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    if (scissor) glEnable(GL_SCISSOR_TEST);
}
