// Bitmap text: layout by the cell metrics, drawn from one alpha texture atlas
// in one batch per string, in the current colour.
#include "ofBitmapFont.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "ofFlatPass.h"
#include "ofGraphics.h"

namespace {

// Both ends are inclusive, so there are 127 - 32 + 1 = 96 glyphs, and a character's index in the
// table is its code minus 32.
constexpr int firstCode = 32, lastCode = 127;
constexpr int glyphCount = lastCode - firstCode + 1;

const unsigned char glyphRows[glyphCount][ofBitmapCellHeight] = {
#include "ofBitmapFontData.inc"
};

// Atlas: 16 glyphs a row, 6 rows, in a 128 x 128 alpha texture, and one lit
// texel in the free last row for the shapes drawn in the same state.
constexpr int atlasSide = 128, atlasColumns = 16;
// The 96 glyphs fill 6 rows of 14 texels, 84 in all, so the atlas's last row, 127, holds no glyph
// pixels.
static_assert((glyphCount + atlasColumns - 1) / atlasColumns * ofBitmapCellHeight < atlasSide,
              "the solid texel's row must stay free of glyphs");

}  // namespace

unsigned int ofBitmapAtlasTexture() {
    // Built on the first call, which needs a current OpenGL context; later calls return the same
    // name.
    static GLuint texture = 0;
    if (texture != 0) return texture;
    std::vector<unsigned char> alpha(atlasSide * atlasSide, 0);
    alpha[atlasSide * atlasSide - 1] = 255;
    for (int g = 0; g < glyphCount; ++g) {
        int ox = (g % atlasColumns) * ofBitmapCellWidth, oy = (g / atlasColumns) * ofBitmapCellHeight;
        // The high bit of a row byte is its leftmost pixel. Code 65 is glyph 33, so its cell
        // starts at column 1 * 8 = 8, row 2 * 14 = 28.
        for (int row = 0; row < ofBitmapCellHeight; ++row)
            for (int col = 0; col < ofBitmapCellWidth; ++col)
                if (glyphRows[g][row] & (0x80 >> col)) alpha[(oy + row) * atlasSide + ox + col] = 255;
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlasSide, atlasSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    // There is only level 0, so the default mipmapped minifying filter would leave the texture
    // incomplete; nearest sampling also keeps lit and empty texels from mixing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// The centre of the last texel, 127.5 / 128 on both axes, which is the one set to 255 when the
// atlas is built.
const float ofBitmapSolidTexel[2] = {(atlasSide - 0.5f) / atlasSide, (atlasSide - 0.5f) / atlasSide};

std::vector<ofBitmapGlyphPlace> ofBitmapLayout(const std::string& text) {
    std::vector<ofBitmapGlyphPlace> places;
    places.reserve(text.size());
    int column = 0;
    float lineOffset = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            column = 0;
            lineOffset += ofBitmapLineStep;
            continue;
        }
        // A skipped byte takes no column, so the next glyph closes up. Reading the text as
        // unsigned char makes bytes above 127 compare as large values, not negative ones.
        if (c < firstCode || c > lastCode) continue;
        // Truncating the running sum puts baselines at 0, 13, 27 and 40; truncating each step
        // would give 39 for the fourth. The first line's cells start 11 pixels above the baseline.
        int baseline = int(lineOffset);
        places.push_back({c, column * ofBitmapCellWidth, baseline - (ofBitmapCellHeight - ofBitmapDescent)});
        ++column;
    }
    return places;
}

int ofBitmapStringWidth(const std::string& text) {
    int widest = 0;
    // The right edge of the furthest cell, so trailing spaces count; text with no drawable glyph
    // gives 0.
    for (const auto& place : ofBitmapLayout(text)) widest = std::max(widest, place.cellX + ofBitmapCellWidth);
    return widest;
}

void ofBitmapText::clear() {
    vertices.clear();
    texCoords.clear();
}

void ofBitmapText::add(const std::string& text, float x, float y) {
    std::vector<ofBitmapGlyphPlace> places = ofBitmapLayout(text);
    // Eight floats a glyph in each array, four corners of x and y; glyphCount() divides by the
    // same 8.
    vertices.reserve(vertices.size() + places.size() * 8);
    texCoords.reserve(texCoords.size() + places.size() * 8);
    const float unit = 1.0f / atlasSide;
    for (const auto& p : places) {
        int g = p.code - firstCode;
        float u0 = (g % atlasColumns) * ofBitmapCellWidth * unit, v0 = (g / atlasColumns) * ofBitmapCellHeight * unit;
        float u1 = u0 + ofBitmapCellWidth * unit, v1 = v0 + ofBitmapCellHeight * unit;
        float x0 = x + p.cellX, y0 = y + p.cellTop;
        float x1 = x0 + ofBitmapCellWidth, y1 = y0 + ofBitmapCellHeight;
        // Both arrays list the corners in the same order, clockwise from the top left, so each
        // vertex meets its own texture coordinate.
        vertices.insert(vertices.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
        texCoords.insert(texCoords.end(), {u0, v0, u1, v0, u1, v1, u0, v1});
    }
}

// Only lit texels are drawn, with or without blending, so the cells' empty
// pixels never cover what lies behind the text.
void ofBitmapText::draw() const {
    if (vertices.empty()) return;
    ofDrawFlat(GL_QUADS, vertices.data(), texCoords.data(), int(vertices.size() / 2), true);
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
    // The layout is redone on every call; text that stays the same is cheaper in a kept
    // ofBitmapText.
    ofBitmapText batch;
    batch.add(text, x, y);
    batch.draw();
}
