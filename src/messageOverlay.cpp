// messageOverlay: reading the message file and drawing the box.
#include "messageOverlay.h"

#include <sys/stat.h>

#include <fstream>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

namespace {

// 81 glyphs of the 8-pixel bitmap font; the message text is written to fit.
constexpr float boxWidth = 648;

const char* const prompt = "Press any key to hide this message";

void setColor(const rgbaColor& c) { ofSetColorf(c.r, c.g, c.b, c.a); }

// A folder opens as a stream on Linux and then reads as one empty line; only
// a regular file counts as a message.
bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
    const std::string path = ofToDataPath(fileName);
    if (!isRegularFile(path)) return;
    std::ifstream file(path);
    // End of file alone does not stop the loop: the read that meets it still
    // appends its (empty) line, which the layout counts on.
    while (!file.fail()) {
        std::string line;
        std::getline(file, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    file.close();
    if (!lines.empty()) hidden = false;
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

    const size_t n = lines.size();
    const float h = static_cast<float>(n + 2) * lineHeight;
    ofTranslate((width - boxWidth) * 0.5f, (height - h) * 0.5f);

    setColor(boxColor);
    ofFill();
    ofRect(-margin, -margin, boxWidth + margin, h + margin);
    setColor(borderColor);
    ofNoFill();
    ofRect(-margin, -margin, boxWidth + margin, h + margin);

    setColor(textColor);
    for (size_t i = 0; i < n; ++i) ofDrawBitmapString(lines[i], 0, lineHeight * static_cast<float>(i + 1));
    setColor(promptColor);
    ofDrawBitmapString(prompt, 0, lineHeight * static_cast<float>(n + 1));

    ofDisableAlphaBlending();
    ofPopStyle();
    ofPopMatrix();
}

void messageOverlay::hide() { hidden = true; }
