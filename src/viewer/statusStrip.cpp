// statusStrip: the message, its expiry and its strip.
#include "statusStrip.h"

#include <cstdio>

#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include "ofTime.h"

namespace {

constexpr int failureColour = 0xFF8080, noticeColour = 0xFFFFFF;
constexpr float textInset = 6;  ///< from the strip's left edge
constexpr float glyphAdvance = 8;

}  // namespace

void statusStrip::show(const std::string& text, bool failure, const std::string& logText) {
    message = text;
    failed = failure;
    expiresAt = ofGetElapsedTimeMillis() + showMillis;
    // The framework's log prints only warnings and worse, and on standard
    // output, whose lines are fixed; messages go to standard error whole.
    std::fprintf(stderr, "%s%s\n", failure ? "OF_ERROR: " : "OF_NOTICE: ",
                 (logText.empty() ? text : logText).c_str());
    std::fflush(stderr);
}

void statusStrip::hide() {
    message.clear();
    expiresAt = 0;
}

bool statusStrip::visible() const { return !message.empty() && ofGetElapsedTimeMillis() < expiresAt; }

uint64_t statusStrip::expiresAtMillis() const { return visible() ? expiresAt : 0; }

void statusStrip::draw(float x, float bottom, float width) const {
    if (!visible()) return;
    drawTextStrip(message, x, bottom, width, failed ? failureColour : noticeColour);
}

std::string statusStrip::shortenMiddle(const std::string& text, size_t maxChars) {
    const std::string gap = "...";
    if (text.size() <= maxChars) return text;
    if (maxChars <= gap.size()) return text.substr(0, maxChars);
    const size_t kept = maxChars - gap.size();
    const size_t front = (kept + 1) / 2, back = kept - front;
    return text.substr(0, front) + gap + text.substr(text.size() - back);
}

void drawTextStrip(const std::string& text, float x, float bottom, float width, int textColour) {
    if (!(width > 2 * textInset)) return;
    const size_t fits = size_t((width - 2 * textInset) / glyphAdvance);
    ofPushStyle();
    ofEnableAlphaBlending();
    ofFill();
    ofSetColor(0, 0, 0, 180);
    ofRect(x, bottom - statusStrip::height, width, statusStrip::height);
    ofSetHexColor(textColour);
    ofDrawBitmapString(statusStrip::shortenMiddle(text, fits), x + textInset, bottom - 5);
    ofDisableAlphaBlending();
    ofPopStyle();
}
