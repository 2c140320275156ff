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
