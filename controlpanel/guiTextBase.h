// guiTextBase: one element's text (its label), measured and drawn with the
// framework's bitmap font. The panel lays its text out by fixed metrics of
// its own, 13 pixels a line and 7.995 pixels a character (13 x 0.615), not
// by the glyphs' cells: every label band, row height and button width of the
// panel follows from these two numbers.
//
// The font pointer, setFont and hasFont are kept as part of the interface
// for a TrueType font, though nothing in this program hands one over.
#pragma once
#include <string>

class ofTrueTypeFont;

class guiTextBase {
public:
    ofTrueTypeFont* font = nullptr;  ///< not owned; kept as part of the interface, never set here
    std::string text;
    int newlineCount = 0;            ///< line feeds in text
    int bitmapLineHeight = 13;       ///< the panel's line pitch
    bool usingFont = false;

    /// Takes a loaded TrueType font for measuring and drawing; kept as part
    /// of the interface. The framework draws bitmap text only, so no font
    /// counts as loaded: the bitmap metrics stay in use and usingFont stays
    /// false.
    virtual void setFont(ofTrueTypeFont* newFont);
    /// 13 * 0.615 pixels per byte of s.
    virtual float textWidthOf(const std::string& s);
    /// textWidthOf(text).
    virtual float textWidth();
    /// bitmapLineHeight for each line of text.
    virtual float textHeight();
    /// bitmapLineHeight.
    virtual float singleLineHeight();
    /// Replaces the text and counts its line feeds.
    virtual void setText(const std::string& s);
    /// Draws text with (x, y) the baseline of its first line.
    virtual void renderText(float x, float y);
    /// Draws s the same way.
    virtual void renderString(const std::string& s, float x, float y);
    /// bitmapLineHeight for each line of s.
    virtual float textHeightOf(const std::string& s);
    /// Same as textWidthOf.
    virtual float stringWidth(const std::string& s);
    /// True when a font pointer is stored (kept as part of the interface;
    /// always false in this program).
    virtual bool hasFont();

    virtual ~guiTextBase() = default;
};
