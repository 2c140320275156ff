// messageOverlay: reading the message file and drawing the box.
#include "messageOverlay.h"

#include <algorithm>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofRegularFile.h"
#include "ofUtils.h"

namespace {

// 81 glyphs of the 8-pixel bitmap font; the message text is written to fit.
constexpr float boxWidth = 648;

const char* const prompt = "Press any key to hide this message";

void setColor(const rgbaColor& c) { ofSetColorf(c.r, c.g, c.b, c.a); }

// Whether the bitmap font draws (and advances for) this byte.
bool drawnByte(unsigned char c) { return c >= 32 && c <= 127; }

// The line cut after its first `columns` drawn characters, so it ends at
// the box's edge.
std::string cutToColumns(const std::string& line, size_t columns) {
    size_t drawn = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!drawnByte(static_cast<unsigned char>(line[i]))) continue;
        if (++drawn > columns) return line.substr(0, i);
    }
    return line;
}

}  // namespace

messageOverlay::messageOverlay() {
    textColor.setColor(255, 255, 255, 255);
    promptColor.setColor(170, 170, 170, 255);
    boxColor.setColor(0, 0, 0, 230);
    borderColor.setColor(255, 255, 255, 255);
    dimColor.setColor(0, 0, 0, 128);
}

void messageOverlay::setup() {
    std::string bytes;
    bool whole = true;
    if (!ofReadFileHead(ofToDataPath(fileName), maxBytes, bytes, whole)) return;
    // One line per line feed, a carriage return before it dropped, and the
    // piece after the last line feed. Reading line by line to the end gives
    // one more, empty line whenever that piece is not empty: the read that
    // meets the end of the file. A file cut short by the byte limit ends
    // with what it has.
    size_t start = 0;
    while (lines.size() < maxLines) {
        size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        std::string line = bytes.substr(start, last ? std::string::npos : end - start);
        const bool emptyPiece = line.empty();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(cutToColumns(line, maxColumns));
        if (last) {
            if (!emptyPiece && whole && lines.size() < maxLines) lines.push_back("");
            break;
        }
        start = end + 1;
    }
    readmeLines = lines;
    if (!lines.empty()) hidden = false;
}

size_t messageOverlay::linesThatFit(float windowHeight) const {
    // The box reaches `margin` above the first line's band and one line
    // below the prompt: (shown + 2) lines and two margins fit the window.
    const float rows = (windowHeight - 2 * margin) / lineHeight - 2;
    if (!(rows > 0)) return 0;
    return std::min(lines.size(), static_cast<size_t>(rows));
}

void messageOverlay::layOut(size_t shown) {
    text.clear();
    promptText.clear();
    for (size_t i = 0; i < shown; ++i) text.add(lines[i], 0, lineHeight * static_cast<float>(i + 1));
    promptText.add(prompt, 0, lineHeight * static_cast<float>(shown + 1));
    laidOutLines = shown;
}

void messageOverlay::draw() {
    if (hidden) return;
    ofPushMatrix();
    ofPushStyle();
    ofEnableAlphaBlending();

    const float width = static_cast<float>(ofGetWidth());
    const float height = static_cast<float>(ofGetHeight());
    if (dimBackground) {
        setColor(dimColor);
        ofFill();
        ofRect(0, 0, width, height);
    }

    const size_t n = linesThatFit(height);
    if (n != laidOutLines || promptText.glyphCount() == 0) layOut(n);
    const float h = static_cast<float>(n + 2) * lineHeight;
    ofTranslate((width - boxWidth) * 0.5f, (height - h) * 0.5f);

    setColor(boxColor);
    ofFill();
    ofRect(-margin, -margin, boxWidth + margin, h + margin);
    setColor(borderColor);
    ofNoFill();
    ofRect(-margin, -margin, boxWidth + margin, h + margin);

    setColor(textColor);
    text.draw();
    setColor(promptColor);
    promptText.draw();

    ofDisableAlphaBlending();
    ofPopStyle();
    ofPopMatrix();
}

void messageOverlay::hide() { hidden = true; }

void messageOverlay::show(const std::vector<std::string>& moreLines) {
    lines = readmeLines;
    for (const std::string& line : moreLines) {
        if (lines.size() >= maxLines) break;
        lines.push_back(cutToColumns(line, maxColumns));
    }
    laidOutLines = 0;
    promptText.clear();  // lays the text out anew at the next draw
    hidden = false;
}
