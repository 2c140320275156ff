// guiTypeSlider: value from the pointer, fine drags, and drawing.
#include "guiTypeSlider.h"

#include "ofGraphics.h"

namespace {

// A fine drag moves the fraction a fiftieth of what a coarse drag would.
constexpr float fineDragFactor = 0.02f;

void setColor(const guiStateColor& color) {
    const rgbaColor& c = color.currentColor();
    ofSetColorf(c.r, c.g, c.b, c.a);
}

}  // namespace

void guiTypeSlider::setupSlider(const std::string& sliderName, float value, float min, float max) {
    values.appendValue(value, min, max);
    name = sliderName;
}

void guiTypeSlider::trackPointer(float x, float y, bool isFirstHit, bool isRelative) {
    (void)y;
    if (pressState != guiPressed) return;
    if (!isRelative) {
        // With hitRect.x 10 and width 180, x = 55 gives 45 / 180 = 0.25. assignFraction clamps, so
        // dragging past either end pins the value at the minimum or maximum.
        values.assignFraction((x - hitRect.x) / hitRect.width, 0);
    } else if (!isFirstHit) {
        // On the first hit x is not a movement, so that call leaves the value alone. Later, 90
        // pixels on a 180 wide bar add 90 * 0.02 / 180 = 0.01.
        values.assignFraction(values.fractionAt(0) + x * fineDragFactor / hitRect.width, 0);
    }
    // Reached even when a zero range made the assignment refuse, so an event does not prove that
    // the value changed.
    notify();
}

void guiTypeSlider::render() {
    ofPushStyle();
    ofPushMatrix();
    renderLabel();

    ofFill();
    setColor(backgroundColor);
    ofRect(hitRect.x, hitRect.y, hitRect.width, hitRect.height);
    setColor(foregroundColor);
    ofRect(hitRect.x, hitRect.y, values.fractionAt(0) * hitRect.width, hitRect.height);

    ofNoFill();
    setColor(outlineColor);
    ofRect(hitRect.x, hitRect.y, hitRect.width, hitRect.height);

    ofPopMatrix();
    ofPopStyle();
}

void guiTypeSlider::valuesRestored() { notify(); }
