// guiTextBase: bitmap-font metrics and drawing.
#include "guiTextBase.h"

#include <algorithm>

#include "ofGraphics.h"

namespace {

// A trailing line feed counts too, so the height functions reserve a further, empty line for it.
int lineFeeds(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

void guiTextBase::setFont(ofTrueTypeFont* newFont) {
    (void)newFont;
    usingFont = false;
}

// A character is 0.615 of a line wide: 7.995 pixels at 13 a line.
float guiTextBase::textWidthOf(const std::string& s) {
    // The width follows the byte count: "abcdefg" measures 7 * 7.995 = 55.965 pixels. Line feeds
    // count like other bytes, so text of several lines measures as one long line.
    return static_cast<float>(bitmapLineHeight) * 0.615f * static_cast<float>(s.size());
}

float guiTextBase::textWidth() { return textWidthOf(text); }

// Relies on the count stored by setText, so text has to be replaced through that method for the
// height to follow. "a\nb" gives 26.
float guiTextBase::textHeight() { return static_cast<float>(bitmapLineHeight * (1 + newlineCount)); }

float guiTextBase::singleLineHeight() { return static_cast<float>(bitmapLineHeight); }

void guiTextBase::setText(const std::string& s) {
    text = s;
    newlineCount = lineFeeds(s);
}

void guiTextBase::renderText(float x, float y) { ofDrawBitmapString(text, x, y); }

void guiTextBase::renderString(const std::string& s, float x, float y) { ofDrawBitmapString(s, x, y); }

float guiTextBase::textHeightOf(const std::string& s) {
    return static_cast<float>(bitmapLineHeight * (1 + lineFeeds(s)));
}

float guiTextBase::stringWidth(const std::string& s) { return textWidthOf(s); }

bool guiTextBase::hasFont() { return font != nullptr; }
