// Flat drawing: shapes and bitmap text in one pipeline state.
//
// Both are drawn with the font's alpha atlas on texture unit 0, modulating
// the current colour, and an alpha test that passes alpha above 0. Text
// samples its glyphs; a shape samples one lit texel the atlas keeps for it,
// so a shape's colour reaches the screen exactly as without a texture (an
// alpha texture leaves the colour as it is and multiplies alpha by 1). A
// software driver builds the code of every pipeline state the first time it
// draws with it, tens of milliseconds each on a cold shader cache; with one
// state for all flat drawing, the panel and the start-up message pay that
// once instead of once for fills and again for text.
#pragma once
#include <GL/glew.h>

/// The font's atlas texture (made on first use), and the texture coordinates
/// of its lit texel for shapes.
unsigned int ofBitmapAtlasTexture();
extern const float ofBitmapSolidTexel[2];

/// Draws `count` vertices (x, y pairs) as `mode` in the flat state. With
/// `texCoords` null every vertex samples the lit texel (a shape).
/// `testAlpha` false draws every fragment, for a shape whose colour has
/// alpha 0 drawn without blending (which writes its colour).
void ofDrawFlat(GLenum mode, const GLfloat* vertices, const GLfloat* texCoords, int count, bool testAlpha);
