// statusStrip: the message, its expiry and its strip.
#include "statusStrip.h"

#include <cstdio>
#include <vector>

#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include "ofReport.h"
#include "ofTime.h"

namespace {

constexpr int failureColour = 0xFF8080, noticeColour = 0xFFFFFF;
constexpr float textInset = 6;  ///< from the strip's left edge
/// From a line's top to its baseline: the padding, then the cell above the
/// baseline.
constexpr float baselineDrop = statusStrip::linePadding + ofBitmapCellHeight - ofBitmapDescent;

/// The strip that receives reports now, if any.
statusStrip* receiving = nullptr;

}  // namespace

statusStrip::~statusStrip() {
    if (receiving != this) return;
    ofSetStatusSink(nullptr);
    receiving = nullptr;
}

void statusStrip::receiveReports() {
    receiving = this;
    ofSetStatusSink([this](const std::string& text, bool failure) { show(text, failure); });
}

void statusStrip::show(const std::string& text, bool failure) {
    message = text;
    failed = failure;
    expiresAt = ofGetElapsedTimeMillis() + showMillis;
}

void statusStrip::hide() {
    message.clear();
    expiresAt = 0;
}

bool statusStrip::visible() const { return !message.empty() && ofGetElapsedTimeMillis() < expiresAt; }

uint64_t statusStrip::expiresAtMillis() const { return visible() ? expiresAt : 0; }

float statusStrip::draw(float x, float bottom, float width) const {
    if (!visible()) return 0;
    return drawTextStrip(message, x, bottom, width, failed ? failureColour : noticeColour);
}

std::string statusStrip::shortenMiddle(const std::string& text, size_t maxChars) {
    const std::string gap = "...";
    if (text.size() <= maxChars) return text;
    if (maxChars <= gap.size()) return text.substr(0, maxChars);
    const size_t kept = maxChars - gap.size();
    const size_t front = (kept + 1) / 2, back = kept - front;
    return text.substr(0, front) + gap + text.substr(text.size() - back);
}

namespace {

// `text` cut to `fits` characters at its end, "..." marking the cut.
std::string shortenEnd(const std::string& text, size_t fits) {
    if (text.size() <= fits) return text;
    return fits <= 3 ? text.substr(0, fits) : text.substr(0, fits - 3) + "...";
}

}  // namespace

// Broken at spaces only, between parts (two spaces) where it can: a part
// stays whole ("110 %", "200 x 100"); the second line is cut at its end, so
// that what each part begins with (a file's name, a compiler's line and
// column) stays.
std::vector<std::string> statusStrip::lines(const std::string& text, size_t fits) {
    if (text.size() <= fits || fits == 0) return {text};
    size_t space = text.rfind("  ", fits);
    size_t skip = 2;
    if (space == std::string::npos || space == 0) {
        space = text.rfind(' ', fits);
        skip = 1;
    }
    if (space == std::string::npos || space == 0) return {shortenEnd(text, fits)};
    return {text.substr(0, space), shortenEnd(text.substr(space + skip), fits)};
}

float drawTextStrip(const std::string& text, float x, float bottom, float width, int textColour) {
    if (!(width > 2 * textInset)) return 0;
    const std::vector<std::string> lines = statusStrip::lines(text, size_t((width - 2 * textInset) / ofBitmapCellWidth));
    const float height = statusStrip::height * float(lines.size());
    ofPushStyle();
    ofEnableAlphaBlending();
    ofFill();
    ofSetColor(0, 0, 0, 180);
    ofRect(x, bottom - height, width, height);
    ofSetHexColor(textColour);
    for (size_t i = 0; i < lines.size(); ++i)
        ofDrawBitmapString(lines[i], x + textInset, bottom - height + statusStrip::height * float(i) + baselineDrop);
    ofDisableAlphaBlending();
    ofPopStyle();
    return height;
}
