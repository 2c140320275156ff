// Reduced levels drawn into textures of their own through a framebuffer
// object: the level above drawn plainly (no program, no blending) at half its
// size, so that linear filtering at the centre of each new texel averages the
// 2 x 2 texels under it.
#include "ofTextureLevels.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace {

// Far enough for any texture the driver takes (2^15 a side and more).
constexpr int deepestLevel = 16;

// Everything the copy changes and the caller may rely on, put back after.
class savedDrawState {
public:
    savedDrawState() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT |
                     GL_SCISSOR_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~savedDrawState() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glActiveTexture(GLenum(unit));
        glUseProgram(GLuint(program));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    }
    savedDrawState(const savedDrawState&) = delete;
    savedDrawState& operator=(const savedDrawState&) = delete;

private:
    GLint drawFramebuffer = 0, readFramebuffer = 0, program = 0, unit = 0;
};

}  // namespace

int ofTextureLevels::levelFor(float scale) {
    if (!(scale < 1.0f) || !(scale > 0.0f)) return 0;
    // A hair of slack so that exactly 1/2, 1/4 ... take the level they name.
    return std::min(deepestLevel, int(std::floor(std::log2(1.0f / scale) + 1e-4f)));
}

ofTexture* ofTextureLevels::level(ofTexture& source, int k) {
    if (!source.bAllocated()) return nullptr;
    ofTexture* deepest = &source;
    for (int made = 0; made < std::min(k, deepestLevel); ++made) {
        if (made < int(levels.size())) {
            deepest = levels[size_t(made)].get();
            continue;
        }
        std::unique_ptr<ofTexture> next = halve(*deepest);
        if (!next) return nullptr;
        levels.push_back(std::move(next));
        deepest = levels.back().get();
    }
    return deepest;
}

std::unique_ptr<ofTexture> ofTextureLevels::halve(ofTexture& from) {
    if (!glGenFramebuffers) return nullptr;
    const int w = std::max(1, int(from.getWidth()) / 2), h = std::max(1, int(from.getHeight()) / 2);
    auto next = std::make_unique<ofTexture>();
    if (!next->allocate(w, h, 4)) return nullptr;
    const ofTextureData& target = next->getTextureData();

    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {}  // earlier calls' errors
    savedDrawState saved;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target.textureTarget, target.textureID, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, w, 0, h, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Row 0 of a texture is the picture's top; y up here keeps it there.
        from.drawSubsection(0, 0, float(w), float(h), 0, 0, float(2 * w), float(2 * h));
        ok = glGetError() == GL_NO_ERROR;
    }
    glDeleteFramebuffers(1, &framebuffer);
    if (!ok) return nullptr;
    return next;
}
