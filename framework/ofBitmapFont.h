// Bitmap text metrics. Glyph cells are 8 by 14 pixels, 3 of them below the
// baseline; each character advances 8. A line feed returns to the start x and
// steps down 13.6 (the steps are summed, then truncated). Other bytes below
// 32 or above 127 are skipped.
#pragma once
#include <string>
#include <vector>

constexpr int ofBitmapCellWidth = 8;
constexpr int ofBitmapCellHeight = 14;
constexpr int ofBitmapDescent = 3;
constexpr float ofBitmapLineStep = 13.6f;

/// Where one glyph's cell goes: top-left corner relative to the string's
/// start point (x, baseline y).
struct ofBitmapGlyphPlace {
    unsigned char code;
    int cellX, cellTop;
};

/// The glyphs of `text` that are drawn, with their cells' places.
std::vector<ofBitmapGlyphPlace> ofBitmapLayout(const std::string& text);

/// Width in pixels of the widest line of `text`.
int ofBitmapStringWidth(const std::string& text);

/// Bitmap text laid out once and drawn as often as needed: strings at their
/// places become one batch of glyph quads, drawn with one call in the
/// current colour, so unchanging text costs no layout work per frame.
class ofBitmapText {
public:
    /// Forgets every string added.
    void clear();
    /// Adds `text` with (x, y) the baseline of its first line.
    void add(const std::string& text, float x, float y);
    /// Draws everything added; only lit glyph pixels are drawn.
    void draw() const;
    /// Number of glyphs drawn.
    size_t glyphCount() const { return vertices.size() / 8; }

private:
    std::vector<float> vertices, texCoords;
};
