// guiTypeTextDropDown: opening, choosing, folding, and drawing the box or the
// unfolded list.
#include "guiTypeTextDropDown.h"

#include <algorithm>
#include <utility>

#include "ofGraphics.h"

int dropDownRowHeight = 15;

namespace {

constexpr int minimumRowHeight = 15;

void setColor(const rgbaColor& c) { ofSetColorf(c.r, c.g, c.b, c.a); }

}  // namespace

void guiTypeTextDropDown::refreshRowHeight() {
    // The cast drops the fraction: a text height of 22.7 gives rows of 22, and 12 gives the
    // minimum of 15.
    dropDownRowHeight = std::max(minimumRowHeight, static_cast<int>(label.textHeight()));
}

void guiTypeTextDropDown::setupDropDown(const std::string& dropDownName, int defaultIndex,
                                        const std::vector<std::string>& items) {
    entries = items;
    values.appendValue(static_cast<float>(defaultIndex), 0, static_cast<float>(entries.size()) - 1);
    name = dropDownName;
    makeXmlNameFromName();
    // Has to run before the heights are set below, which read the shared row height.
    refreshRowHeight();
    isOpen = false;
    boundsRect.height = hitRect.height = static_cast<float>(dropDownRowHeight);
}

void guiTypeTextDropDown::update() {
    refreshRowHeight();
    const float rh = static_cast<float>(dropDownRowHeight);
    boundsRect.height = hitRect.height = rh;

    float widest = 0;
    for (const std::string& entry : entries) {
        float w = label.textWidthOf(entry);
        if (widest <= w) widest = static_cast<float>(static_cast<int>(w));
    }
    // The extra row height leaves room beside the text: a widest entry of 80 with rows of 15 asks
    // for 80 + 15 + 5 = 100. Taking the maximum with the current width keeps the box from
    // shrinking.
    boundsRect.width = std::max(boundsRect.width, widest + rh + 5);
    hitRect = boundsRect;
    updateLabel();

    if (isOpen) {
        // The hit area has to cover the unfolded rows for presses on them to land: four entries at
        // 15 make it 60 high.
        boundsRect.height = hitRect.height = rh * static_cast<float>(entries.size());
    } else {
        // Clearing the press each closed frame ends the press that chose a row. The press that
        // opens the list sets isOpen at once, so its state survives until mouseRelease, which then
        // leaves the list unfolded.
        pressState = guiNotPressed;
        boundsRect.height = hitRect.height = rh;
        setNormalColors();
    }
}

// --- Mouse --------------------------------------------------------------------

void guiTypeTextDropDown::trackPointer(float x, float y, bool isFirstHit, bool isRelative) {
    (void)isRelative;
    // Drags are ignored, so sliding down the list with the button still held after opening it
    // picks nothing; a choice takes a second press.
    if (!isFirstHit || pressState != guiPressed) return;
    const float lx = x - hitRect.x, ly = y - hitRect.y;
    const float width = boundsRect.width, rh = static_cast<float>(dropDownRowHeight);
    if (!isOpen) {
        if (insideRect(ofRectangle(0, 0, width, rh), lx, ly)) isOpen = true;
        // Returning here keeps the opening press from also choosing the first row, which lies
        // exactly where the closed box was.
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // Row i starts at i * rh below the top: with rows of 15, ly = 40 falls in row 2, which
        // spans 30 to 45.
        if (insideRect(ofRectangle(0, static_cast<float>(i) * rh, width, rh), lx, ly)) {
            values.assignValue(static_cast<float>(i), 0);
            isOpen = false;
            // Comes after the value is stored and the list folded, so listeners see the finished
            // state. Choosing the row that was already chosen notifies as well.
            notify();
            return;
        }
    }
}

void guiTypeTextDropDown::mouseRelease() {
    if (pressState != guiPressed) isOpen = false;
    pressState = guiNotPressed;
}

void guiTypeTextDropDown::notify() {
    std::vector<guiCallbackValue> eventValues = {guiCallbackValue::ofInt(static_cast<int32_t>(values.intAt(0)))};
    if (values.intAt(0) < static_cast<float>(entries.size()))
        eventValues.push_back(guiCallbackValue::ofText(chosenText()));
    raiseEvent(std::move(eventValues));
}

void guiTypeTextDropDown::valuesRestored() { notify(); }

// --- Drawing ------------------------------------------------------------------

std::string guiTypeTextDropDown::chosenText() {
    float index = values.intAt(0);
    if (index < 0 || index >= static_cast<float>(entries.size())) return "";
    return entries[static_cast<size_t>(index)];
}

void guiTypeTextDropDown::drawRow(float x, float y, float width, float rh, const rgbaColor& fill,
                                  bool withCorner, const std::string& text) {
    ofFill();
    setColor(fill);
    ofRect(x, y, width, rh);
    ofNoFill();
    setColor(outlineColor.currentColor());
    ofRect(x, y, width, rh);
    if (withCorner) {
        ofFill();
        // The filled square takes the outline colour still set from the frame above; the label
        // colour may only be set after it.
        ofRect(x + width - rh / 2, y, rh / 2, rh / 2);
    }
    setColor(labelColor.currentColor());
    label.renderString(text, x + 2, y + rh - 4);
}

void guiTypeTextDropDown::render() {
    const float x = hitRect.x, y = hitRect.y, width = boundsRect.width;
    const float rh = static_cast<float>(dropDownRowHeight);
    ofPushStyle();
    renderLabel();

    ofFill();
    setColor(backgroundColor.normal);
    ofRect(x, y, hitRect.width, hitRect.height);

    if (!isOpen) {
        drawRow(x, y, width, rh, backgroundColor.currentColor(), true, chosenText());
    } else {
        const float chosen = values.intAt(0);
        for (size_t i = 0; i < entries.size(); ++i) {
            const rgbaColor& fill =
                static_cast<float>(i) == chosen ? foregroundColor.selected : backgroundColor.normal;
            drawRow(x, y + static_cast<float>(i) * rh, width, rh, fill, i == 0, entries[i]);
        }
    }
    ofPopStyle();
}
