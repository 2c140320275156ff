// One OpenGL texture holding 8-bit grey, RGB or RGBA pixels.
//
// A rectangle texture (texel coordinates 0..width, 0..height) where
// ARB_texture_rectangle is offered, else a 2D texture padded to powers of two.
// Linear filtering, clamped at the edges.
#pragma once
#include <cstddef>

#include "ofBaseDraws.h"
#include "ofPixelRows.h"

struct ofTextureData {
    unsigned int textureID = 0;     ///< 0 when nothing is allocated
    unsigned int textureTarget = 0; ///< GL_TEXTURE_RECTANGLE_ARB or GL_TEXTURE_2D
    int width = 0, height = 0;      ///< image size in pixels
    int paddedWidth = 0, paddedHeight = 0;
    float tex_t0 = 0, tex_u0 = 0, tex_t1 = 0, tex_u1 = 0; ///< texture coordinates of the corners
    int glInternalFormat = 0;
    bool bAllocated = false;
};

class ofTexture : public ofBaseDraws {
public:
    ofTexture() = default;
    ~ofTexture() override;
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;
    ofTexture(ofTexture&& other) noexcept;
    ofTexture& operator=(ofTexture&& other) noexcept;

    /// Uploads `pixels` (rows top down, red first, tightly packed) with 1, 3
    /// or 4 channels. Returns false, leaving nothing allocated, on failure.
    bool allocate(const unsigned char* pixels, int width, int height, int channels);
    /// Uploads `rows` (1, 3 or 4 channels) straight from where they lie,
    /// without a copy of our own. Returns false, leaving the texture as it
    /// was, on failure.
    bool allocate(const ofPixelRows& rows);
    /// Storage for a picture of this size and kind, its texels not yet set
    /// (to be filled by loadRows). Returns false, leaving the texture as it
    /// was, on failure.
    bool allocate(int width, int height, int channels);
    /// Fills the allocated texture with `rows` of its own size and kind;
    /// false when they do not match or the upload fails.
    bool loadRows(const ofPixelRows& rows);
    /// Fills only rows `firstRow` to `endRow` - 1 (counted from the top) of
    /// the allocated texture from those of `rows`; false as loadRows, or
    /// for rows outside the picture.
    bool loadRows(const ofPixelRows& rows, int firstRow, int endRow);
    void clear();
    bool bAllocated() const { return data.bAllocated; }

    /// Logs an error and reports texture 0 when nothing is allocated.
    const ofTextureData& getTextureData() const;

    void draw(float x, float y) override;
    void draw(float x, float y, float w, float h) override;
    /// The part (sx, sy, sw, sh) of the picture, in its pixels, stretched
    /// over (x, y, w, h); beyond the picture's edges its edge texels repeat
    /// (rectangle textures).
    void drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh);
    float getWidth() override { return float(data.width); }
    float getHeight() override { return float(data.height); }

    /// The largest side the driver accepts for the texture kind in use.
    static int maxTextureSize();
    /// True when rectangle textures are offered (and not forced off).
    static bool usingRectangleTextures();
    /// Test hook: make every later texture a power-of-two 2D texture.
    static void forcePowerOfTwoForTesting(bool on);
    /// The bytes of every texture made and not yet freed, at 4 a texel
    /// (as a software renderer keeps them, whatever their channels).
    static size_t bytesInUse();

private:
    void drawQuad(float x, float y, float w, float h, float t0, float u0, float t1, float u1);
    ofTextureData data;
};
