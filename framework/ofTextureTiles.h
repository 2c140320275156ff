// A picture on the card: one texture, or, for a picture with a side past
// the card's limit, a grid of textures each within it. Neighbouring tiles
// overlap by one texel, so that filtering at a seam reads the texels a whole
// texture would read there, and a picture drawn by its tiles shows no seam.
// A picture within the limit is exactly one texture, drawn as before.
#pragma once
#include <functional>
#include <vector>

#include "ofBaseDraws.h"
#include "ofPixelRows.h"
#include "ofTexture.h"

struct ofTextureTile {
    ofTexture texture;
    int x = 0, y = 0;  ///< the picture pixel at the texture's texel (0, 0)
    /// The picture pixels this tile draws: [drawX0, drawX1) x [drawY0, drawY1).
    int drawX0 = 0, drawY0 = 0, drawX1 = 0, drawY1 = 0;
};

class ofTextureTiles : public ofBaseDraws {
public:
    /// Storage for a picture of this size and kind, its texels not yet set;
    /// tiles of at most `maxSide` a side (0: the card's limit). False,
    /// leaving the tiles as they were, when the card refuses any tile.
    bool allocate(int width, int height, int channels, int maxSide = 0);
    /// Allocates and uploads `rows` whole.
    bool allocate(const ofPixelRows& rows);
    /// Fills picture rows `firstRow` to `endRow` - 1 of every tile from
    /// `rows`, of the picture's own size and kind; false when they do not
    /// match or an upload fails.
    bool loadRows(const ofPixelRows& rows, int firstRow, int endRow);
    bool loadRows(const ofPixelRows& rows) { return loadRows(rows, 0, rows.height); }
    void clear();
    bool bAllocated() const { return !tiles.empty(); }
    /// Whether the picture is one texture, drawn as a texture is.
    bool single() const { return tiles.size() == 1; }
    int channels() const { return pictureChannels; }

    size_t count() const { return tiles.size(); }
    ofTextureTile& tile(size_t i) { return tiles[i]; }
    /// The first tile's texture (the whole picture when single); an empty
    /// texture when nothing is allocated.
    ofTexture& first();

    float getWidth() override { return float(width); }
    float getHeight() override { return float(height); }
    void draw(float x, float y) override { draw(x, y, float(width), float(height)); }
    /// Stretched to w x h (one texture: drawn as the texture draws itself).
    void draw(float x, float y, float w, float h) override;
    /// The part (sx, sy, sw, sh) of the picture, in its pixels, stretched
    /// over (x, y, w, h). Each tile that shows is drawn in turn, `beforeTile`
    /// (when given) called first with it, so that a program can bind what
    /// goes with that tile.
    void drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh,
                        const std::function<void(ofTextureTile&)>& beforeTile = nullptr);

    /// Draws the part (sx, sy, sw, sh) of `from` over the whole of `target`
    /// (allocated RGBA), plainly, through a framebuffer object; the caller's
    /// drawing state is put back. False when the driver refuses. With
    /// `firstRow` and `endRow`, only those rows of `target` are drawn (as
    /// the whole draw would draw them), the others left as they are.
    static bool drawInto(ofTexture& target, ofTextureTiles& from, float sx, float sy, float sw, float sh,
                         int firstRow = 0, int endRow = -1);

private:
    std::vector<ofTextureTile> tiles;
    ofTexture none;
    int width = 0, height = 0, pictureChannels = 0;
};
