// Texture upload and drawing.
#include "ofTexture.h"

#include <GL/glew.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ofLog.h"

namespace {

bool forcePowerOfTwo = false;
size_t texelBytes = 0;  // of every texture made and not freed (all on the window's thread)

size_t bytesOf(const ofTextureData& texture) { return size_t(texture.paddedWidth) * size_t(texture.paddedHeight) * 4; }

// Gives the smallest power of two not below n: 640 becomes 1024, 512 stays 512.
int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

GLenum formatFor(int channels, bool blueFirst) {
    if (channels == 1) return GL_LUMINANCE;
    if (channels == 3) return blueFirst ? GL_BGR : GL_RGB;
    return blueFirst ? GL_BGRA : GL_RGBA;
}

// Byte order plays no part here, so RGB and BGR rows fit the same texture. loadRows relies on this
// when it compares formats to check the channel count.
GLint internalFormatFor(int channels) {
    return channels == 1 ? GL_LUMINANCE8 : channels == 3 ? GL_RGB8 : GL_RGBA8;
}

// Errors left by earlier calls would be taken for ours. Bounded: a lost
// context can report the same error for ever.
void drainGlErrors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {}
}

GLenum bindingQueryFor(GLenum target) {
    return target == GL_TEXTURE_RECTANGLE_ARB ? GL_TEXTURE_BINDING_RECTANGLE_ARB : GL_TEXTURE_BINDING_2D;
}

}  // namespace

bool ofTexture::usingRectangleTextures() {
    return !forcePowerOfTwo && GLEW_ARB_texture_rectangle;
}

void ofTexture::forcePowerOfTwoForTesting(bool on) { forcePowerOfTwo = on; }

int ofTexture::maxTextureSize() {
    // Stays 0 if the query fails, and allocate then refuses every size.
    GLint size = 0;
    glGetIntegerv(usingRectangleTextures() ? GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB : GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

ofTexture::~ofTexture() { clear(); }

// The source is blanked so that its destructor does not delete the texture that now belongs here.
ofTexture::ofTexture(ofTexture&& other) noexcept : data(other.data) { other.data = ofTextureData(); }

ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
    // Without this test, moving a texture onto itself would delete it in clear().
    if (this != &other) {
        clear();
        data = other.data;
        other.data = ofTextureData();
    }
    return *this;
}

size_t ofTexture::bytesInUse() { return texelBytes; }

void ofTexture::clear() {
    if (data.textureID != 0) {
        glDeleteTextures(1, &data.textureID);
        texelBytes -= std::min(texelBytes, bytesOf(data));
    }
    data = ofTextureData();
}

bool ofTexture::allocate(const unsigned char* pixels, int width, int height, int channels) {
    return allocate(ofPixelRows::packed(pixels, width, height, channels));
}

bool ofTexture::allocate(const ofPixelRows& rows) {
    // Storage and upload both go into a second texture, so a failure at either step leaves the
    // current one intact and `next` frees its own. Until the move, GL holds both.
    ofTexture next;
    if (!next.allocate(rows.width, rows.height, rows.channels) || !next.loadRows(rows)) return false;
    *this = std::move(next);
    return true;
}

bool ofTexture::allocate(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4)) return false;
    const bool rectangle = usingRectangleTextures();
    const int limit = maxTextureSize();
    ofTextureData next;
    next.width = width;
    next.height = height;
    next.textureTarget = rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
    next.paddedWidth = rectangle ? width : nextPowerOfTwo(width);
    next.paddedHeight = rectangle ? height : nextPowerOfTwo(height);
    if (next.paddedWidth > limit || next.paddedHeight > limit) return false;
    next.glInternalFormat = internalFormatFor(channels);
    if (rectangle) {
        next.tex_t0 = 0;
        next.tex_u0 = 0;
        next.tex_t1 = float(width);
        next.tex_u1 = float(height);
    } else {
        // One texel in from each edge of the image inside the padded texture.
        next.tex_t0 = 1.0f / next.paddedWidth;
        next.tex_u0 = 1.0f / next.paddedHeight;
        next.tex_t1 = float(width) / next.paddedWidth - 1.0f / next.paddedWidth;
        next.tex_u1 = float(height) / next.paddedHeight - 1.0f / next.paddedHeight;
    }

    // Neither this nor the upload may disturb what the caller has bound.
    drainGlErrors();
    GLint previousBinding = 0;
    glGetIntegerv(bindingQueryFor(next.textureTarget), &previousBinding);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(next.textureTarget, id);
    glTexParameteri(next.textureTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(next.textureTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(next.textureTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(next.textureTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(next.textureTarget, 0, next.glInternalFormat, next.paddedWidth, next.paddedHeight, 0,
                 formatFor(channels, false), GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(next.textureTarget, GLuint(previousBinding));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return false;
    }
    next.textureID = id;
    next.bAllocated = true;
    clear();
    data = next;
    texelBytes += bytesOf(data);
    return true;
}

bool ofTexture::loadRows(const ofPixelRows& rows) { return loadRows(rows, 0, rows.height); }

bool ofTexture::loadRows(const ofPixelRows& rows, int firstRow, int endRow) {
    if (!data.bAllocated || !rows.top || rows.width != data.width || rows.height != data.height ||
        internalFormatFor(rows.channels) != data.glInternalFormat || firstRow < 0 || endRow > rows.height ||
        firstRow >= endRow)
        return false;
    drainGlErrors();
    GLint previousBinding = 0, previousAlignment = 4;
    glGetIntegerv(bindingQueryFor(data.textureTarget), &previousBinding);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glBindTexture(data.textureTarget, data.textureID);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One upload when the rows lie top down whole pixels apart (packed, or
    // part of wider rows), else one per row: GL takes no negative stride,
    // and turning a bottom-up bitmap over would cost a pass over its memory.
    const GLenum format = formatFor(rows.channels, rows.blueFirst);
    if (rows.stride >= long(rows.width) * rows.channels && rows.stride % rows.channels == 0) {
        GLint previousLength = 0;
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &previousLength);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rows.stride / rows.channels));
        glTexSubImage2D(data.textureTarget, 0, 0, firstRow, rows.width, endRow - firstRow, format, GL_UNSIGNED_BYTE,
                        rows.top + rows.stride * firstRow);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, previousLength);
    } else {
        for (int y = firstRow; y < endRow; ++y)
            glTexSubImage2D(data.textureTarget, 0, 0, y, rows.width, 1, format, GL_UNSIGNED_BYTE,
                            rows.top + rows.stride * y);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    glBindTexture(data.textureTarget, GLuint(previousBinding));
    return glGetError() == GL_NO_ERROR;
}

const ofTextureData& ofTexture::getTextureData() const {
    if (!data.bAllocated) ofLog(OF_LOG_ERROR, "getTextureData() - texture has not been allocated");
    return data;
}

void ofTexture::draw(float x, float y) { draw(x, y, float(data.width), float(data.height)); }

void ofTexture::draw(float x, float y, float w, float h) {
    drawQuad(x, y, w, h, data.tex_t0, data.tex_u0, data.tex_t1, data.tex_u1);
}

void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh) {
    // Also keeps the divisions below from meeting a width or height of 0.
    if (!data.bAllocated) return;
    // Picture pixels to texture coordinates, along the corners' mapping.
    const float across = (data.tex_t1 - data.tex_t0) / float(data.width);
    const float down = (data.tex_u1 - data.tex_u0) / float(data.height);
    drawQuad(x, y, w, h, data.tex_t0 + sx * across, data.tex_u0 + sy * down, data.tex_t0 + (sx + sw) * across,
             data.tex_u0 + (sy + sh) * down);
}

void ofTexture::drawQuad(float x, float y, float w, float h, float t0, float u0, float t1, float u1) {
    if (!data.bAllocated) return;
    const GLfloat corners[] = {x, y, x + w, y, x + w, y + h, x, y + h};
    const GLfloat coords[] = {t0, u0, t1, u0, t1, u1, t0, u1};
    glEnable(data.textureTarget);
    glBindTexture(data.textureTarget, data.textureID);
    // Texels are multiplied by the current GL colour, so a caller's tint and opacity apply; white
    // draws the picture unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // These arrays live on the stack and are read at glDrawArrays, so the draw must come before
    // the return. GL takes them as addresses only while no GL_ARRAY_BUFFER is bound.
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(data.textureTarget, 0);
    glDisable(data.textureTarget);
}
