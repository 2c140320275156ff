// A frame drawn once and shown again: an offscreen RGBA framebuffer (a
// texture) the size of the window that keeps an exact copy of what was
// drawn there and puts it back later. Copies, never draws: drawing into another pixel format could
// round blended colours differently from the window.
#pragma once

class ofFrameBuffer {
public:
    ofFrameBuffer() = default;
    ~ofFrameBuffer();
    ofFrameBuffer(const ofFrameBuffer&) = delete;
    ofFrameBuffer& operator=(const ofFrameBuffer&) = delete;

    /// Makes it width x height (a no-op when it already is); false when the
    /// driver has no framebuffer objects or refuses the size.
    bool allocate(int width, int height);
    /// Frees it.
    void release();
    bool isAllocated() const { return framebuffer != 0; }

    /// Draws and reads go to it from now on (a surface without a window).
    void bindAsTarget();
    /// Keeps a copy of the framebuffer that is bound for drawing now.
    void copyFromTarget();
    /// Copies its pixels back onto the framebuffer that is bound now.
    void copyToTarget();

private:
    unsigned int framebuffer = 0, colorTexture = 0;
    int width = 0, height = 0;
};
