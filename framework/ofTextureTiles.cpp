// Tiles of a picture past the card's side limit: cut, uploaded, drawn.
#include "ofTextureTiles.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The picture pixels [first, end) each tile draws along a side `size` long:
// the whole side when it fits, else steps of an even count (so that the
// seams of a halved level fall between whole texels of the level above),
// each tile holding one more texel on either side of its own.
std::vector<std::pair<int, int>> cuts(int size, int limit) {
    if (size <= limit) return {{0, size}};
    const int step = (limit - 2) & ~1;
    std::vector<std::pair<int, int>> out;
    for (int first = 0; first < size; first += step) out.emplace_back(first, std::min(size, first + step));
    return out;
}

// Everything a draw into a framebuffer object changes and the caller may
// rely on, put back after.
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

bool ofTextureTiles::allocate(int w, int h, int c, int maxSide) {
    if (w <= 0 || h <= 0) return false;
    const int limit = maxSide > 0 ? maxSide : ofTexture::maxTextureSize();
    if (limit < 4) return false;
    std::vector<ofTextureTile> next;
    for (const auto& [y0, y1] : cuts(h, limit)) {
        for (const auto& [x0, x1] : cuts(w, limit)) {
            next.emplace_back();
            ofTextureTile& t = next.back();
            t.drawX0 = x0;
            t.drawX1 = x1;
            t.drawY0 = y0;
            t.drawY1 = y1;
            t.x = std::max(0, x0 - 1);
            t.y = std::max(0, y0 - 1);
            if (!t.texture.allocate(std::min(w, x1 + 1) - t.x, std::min(h, y1 + 1) - t.y, c)) return false;
        }
    }
    tiles = std::move(next);
    width = w;
    height = h;
    pictureChannels = c;
    return true;
}

bool ofTextureTiles::allocate(const ofPixelRows& rows) {
    ofTextureTiles next;
    if (!next.allocate(rows.width, rows.height, rows.channels) || !next.loadRows(rows)) return false;
    *this = std::move(next);
    return true;
}

bool ofTextureTiles::loadRows(const ofPixelRows& rows, int firstRow, int endRow) {
    if (tiles.empty() || !rows.top || rows.width != width || rows.height != height || rows.channels != pictureChannels ||
        firstRow < 0 || endRow > height || firstRow >= endRow)
        return false;
    if (single()) return tiles[0].texture.loadRows(rows, firstRow, endRow);
    for (ofTextureTile& t : tiles) {
        const int w = int(t.texture.getWidth()), h = int(t.texture.getHeight());
        const int from = std::max(firstRow, t.y), to = std::min(endRow, t.y + h);
        if (from >= to) continue;
        if (!t.texture.loadRows(rows.part(t.x, t.y, w, h), from - t.y, to - t.y)) return false;
    }
    return true;
}

void ofTextureTiles::clear() {
    tiles.clear();
    width = height = pictureChannels = 0;
}

ofTexture& ofTextureTiles::first() { return tiles.empty() ? none : tiles[0].texture; }

void ofTextureTiles::draw(float x, float y, float w, float h) {
    if (single()) tiles[0].texture.draw(x, y, w, h);
    else drawSubsection(x, y, w, h, 0, 0, float(width), float(height));
}

void ofTextureTiles::drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh,
                                    const std::function<void(ofTextureTile&)>& beforeTile) {
    if (tiles.empty()) return;
    if (single()) {
        if (beforeTile) beforeTile(tiles[0]);
        tiles[0].texture.drawSubsection(x, y, w, h, sx, sy, sw, sh);
        return;
    }
    if (!(sw > 0) || !(sh > 0)) return;
    // One mapping from picture to screen for every tile, so that the quads
    // of two neighbours meet at the same coordinate and no pixel is drawn
    // twice or left out.
    const float across = w / sw, down = h / sh;
    auto screenX = [&](float px) { return x + (px - sx) * across; };
    auto screenY = [&](float py) { return y + (py - sy) * down; };
    // A part reaching past the picture's edge shows its edge texels
    // repeated there, as one clamped texture would: the tiles along the
    // edge draw it.
    for (ofTextureTile& t : tiles) {
        const float a0 = t.drawX0 == 0 ? sx : std::max(float(t.drawX0), sx);
        const float a1 = t.drawX1 == width ? sx + sw : std::min(float(t.drawX1), sx + sw);
        const float b0 = t.drawY0 == 0 ? sy : std::max(float(t.drawY0), sy);
        const float b1 = t.drawY1 == height ? sy + sh : std::min(float(t.drawY1), sy + sh);
        if (!(a0 < a1) || !(b0 < b1)) continue;
        if (beforeTile) beforeTile(t);
        t.texture.drawSubsection(screenX(a0), screenY(b0), screenX(a1) - screenX(a0), screenY(b1) - screenY(b0),
                                 a0 - float(t.x), b0 - float(t.y), a1 - a0, b1 - b0);
    }
}

bool ofTextureTiles::drawInto(ofTexture& target, ofTextureTiles& from, float sx, float sy, float sw, float sh,
                              int firstRow, int endRow) {
    if (!glGenFramebuffers || !target.bAllocated()) return false;
    const ofTextureData& data = target.getTextureData();
    const int w = data.width, h = data.height;
    if (endRow < 0) endRow = h;
    if (firstRow < 0 || endRow > h || firstRow >= endRow) return false;
    const bool whole = firstRow == 0 && endRow == h;
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {}  // earlier calls' errors
    savedDrawState saved;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, data.textureTarget, data.textureID, 0);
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
        // Row 0 of a texture is the picture's top; y up here keeps it there.
        if (whole) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            from.drawSubsection(0, 0, float(w), float(h), sx, sy, sw, sh);
        } else {
            const float down = sh / float(h);
            from.drawSubsection(0, float(firstRow), float(w), float(endRow - firstRow), sx, sy + float(firstRow) * down,
                                sw, float(endRow - firstRow) * down);
        }
        ok = glGetError() == GL_NO_ERROR;
    }
    glDeleteFramebuffers(1, &framebuffer);
    return ok;
}
