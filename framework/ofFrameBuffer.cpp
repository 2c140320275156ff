// The offscreen frame: a framebuffer object with one RGBA8 colour buffer.
#include "ofFrameBuffer.h"

#include <GL/glew.h>

ofFrameBuffer::~ofFrameBuffer() { release(); }

void ofFrameBuffer::release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
    framebuffer = colorBuffer = 0;
    width = height = 0;
}

bool ofFrameBuffer::allocate(int w, int h) {
    if (framebuffer && w == width && h == height) return true;
    release();
    if (w <= 0 || h <= 0 || !glGenFramebuffers || !glBlitFramebuffer) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    if (!complete) {
        release();
        return false;
    }
    width = w;
    height = h;
    return true;
}

void ofFrameBuffer::copyFromTarget() { copy(direction::fromTarget); }
void ofFrameBuffer::copyToTarget() { copy(direction::toTarget); }

void ofFrameBuffer::copy(direction which) {
    if (!framebuffer) return;
    GLint target = 0, read = 0, readBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // The copy is exact only with nothing between the two buffers.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    if (which == direction::toTarget) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    } else {
        // The window's own framebuffer is read where it is drawn: its back
        // buffer when double-buffered.
        GLint drawBuffer = 0;
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(target));
        glReadBuffer(GLenum(target == 0 ? drawBuffer : GL_COLOR_ATTACHMENT0));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    }
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
    glReadBuffer(GLenum(readBuffer));
    if (scissor) glEnable(GL_SCISSOR_TEST);
}
