// Bitmap text: layout by the cell metrics, drawn from one alpha texture atlas
// in one batch per string, in the current colour.
#include "ofBitmapFont.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "ofGraphics.h"

namespace {

constexpr int firstCode = 32, lastCode = 127;
constexpr int glyphCount = lastCode - firstCode + 1;

const unsigned char glyphRows[glyphCount][ofBitmapCellHeight] = {
#include "ofBitmapFontData.inc"
};

// Atlas: 16 glyphs a row, 6 rows, in a 128 x 128 alpha texture.
constexpr int atlasSide = 128, atlasColumns = 16;

GLuint atlasTexture() {
    static GLuint texture = 0;
    if (texture != 0) return texture;
    std::vector<unsigned char> alpha(atlasSide * atlasSide, 0);
    for (int g = 0; g < glyphCount; ++g) {
        int ox = (g % atlasColumns) * ofBitmapCellWidth, oy = (g / atlasColumns) * ofBitmapCellHeight;
        for (int row = 0; row < ofBitmapCellHeight; ++row)
            for (int col = 0; col < ofBitmapCellWidth; ++col)
                if (glyphRows[g][row] & (0x80 >> col)) alpha[(oy + row) * atlasSide + ox + col] = 255;
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlasSide, atlasSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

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
        if (c < firstCode || c > lastCode) continue;
        int baseline = int(lineOffset);
        places.push_back({c, column * ofBitmapCellWidth, baseline - (ofBitmapCellHeight - ofBitmapDescent)});
        ++column;
    }
    return places;
}

int ofBitmapStringWidth(const std::string& text) {
    int widest = 0;
    for (const auto& place : ofBitmapLayout(text)) widest = std::max(widest, place.cellX + ofBitmapCellWidth);
    return widest;
}

void ofBitmapText::clear() {
    vertices.clear();
    texCoords.clear();
}

void ofBitmapText::add(const std::string& text, float x, float y) {
    std::vector<ofBitmapGlyphPlace> places = ofBitmapLayout(text);
    vertices.reserve(vertices.size() + places.size() * 8);
    texCoords.reserve(texCoords.size() + places.size() * 8);
    const float unit = 1.0f / atlasSide;
    for (const auto& p : places) {
        int g = p.code - firstCode;
        float u0 = (g % atlasColumns) * ofBitmapCellWidth * unit, v0 = (g / atlasColumns) * ofBitmapCellHeight * unit;
        float u1 = u0 + ofBitmapCellWidth * unit, v1 = v0 + ofBitmapCellHeight * unit;
        float x0 = x + p.cellX, y0 = y + p.cellTop;
        float x1 = x0 + ofBitmapCellWidth, y1 = y0 + ofBitmapCellHeight;
        vertices.insert(vertices.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
        texCoords.insert(texCoords.end(), {u0, v0, u1, v0, u1, v1, u0, v1});
    }
}

void ofBitmapText::draw() const {
    if (vertices.empty()) return;
    // Only lit texels are drawn, with or without blending, so the cells'
    // empty pixels never cover what lies behind the text.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlasTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size() / 2));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
    ofBitmapText batch;
    batch.add(text, x, y);
    batch.draw();
}
