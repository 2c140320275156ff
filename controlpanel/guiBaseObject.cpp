// guiBaseObject: label building, layout, press protocol and notification
// shared by every control panel element.
#include "guiBaseObject.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "ofGraphics.h"
#include "ofUtils.h"

// Keeps an element's two rectangles, its values, its four colours and its label in step.
// boundsRect covers label and control together, while hitRect is the part that answers the mouse;
// setPosition and setSize make the two agree, and updateBounds then makes room for the label. A
// press inside hitRect turns the colours to their selected state and travels on to the children,
// and mouseRelease undoes this. update rebuilds the label text from the values, and notify sends
// out the first value.
guiBaseObject::guiBaseObject() {
    // The assignments below copy the shared defaults, so these have to be filled in first.
    if (!defaultsReady) setBuiltInDefaultColors();
    foregroundColor = defaultForeground;
    backgroundColor = defaultBackground;
    outlineColor = defaultOutline;
    labelColor = defaultLabel;
}

// All four edges count as inside: with x 10 and width 100, both 10 and 110 are hits.
bool guiBaseObject::insideRect(const ofRectangle& rect, float x, float y) {
    return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}

// --- Identity and settings ----------------------------------------------------

void guiBaseObject::setXmlName(const std::string& key) { xmlName = key; }

void guiBaseObject::setFont(ofTrueTypeFont* font) { label.setFont(font); }

void guiBaseObject::saveSettingsAs(const std::string& fileName) { (void)fileName; }
void guiBaseObject::restoreSettings() {}
void guiBaseObject::saveSettings() {}
void guiBaseObject::loadSettings(const std::string& fileName) { (void)fileName; }

void guiBaseObject::lock() { locked = true; }
void guiBaseObject::unlock() { locked = false; }

// Replaces any key given to setXmlName. "Blend mode" becomes "BLEND_MODE".
void guiBaseObject::makeXmlNameFromName() {
    xmlName = name;
    for (char& c : xmlName) {
        if (c == ' ') c = '_';
        // toupper is undefined for negative values, which a plain char above 127 can be, hence the
        // cast to unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

void guiBaseObject::setShowLabel(bool show) { showLabel = show; }
// The codes 0 float, 1 int and 2 bool choose how updateLabel prints the values; the values
// themselves are not converted.
void guiBaseObject::setTypeInt() { dataType = 1; }
void guiBaseObject::setTypeFloat() { dataType = 0; }
void guiBaseObject::setTypeBool() { dataType = 2; }

// --- Geometry -----------------------------------------------------------------

void guiBaseObject::setPosition(float x, float y) {
    boundsRect.x = hitRect.x = x;
    boundsRect.y = hitRect.y = y;
}

// The height is that of the control alone. updateBounds later adds the label's share to boundsRect
// and leaves hitRect's height as set here.
void guiBaseObject::setSize(float width, float height) {
    boundsRect.width = hitRect.width = width;
    boundsRect.height = hitRect.height = height;
}

float guiBaseObject::getPosX() { return boundsRect.x; }
float guiBaseObject::getPosY() { return boundsRect.y; }
float guiBaseObject::getWidth() { return boundsRect.width; }
float guiBaseObject::getHeight() { return boundsRect.height; }

// --- Mouse --------------------------------------------------------------------

bool guiBaseObject::mousePress(float x, float y, bool isRelative) {
    if (!insideRect(hitRect, x, y)) return false;
    pressState = guiPressed;
    setSelectedColors();
    trackPointer(x, y, true, isRelative);
    // Children take positions relative to hitRect's corner: with hitRect at (100, 50), a press at
    // (130, 60) reaches them as (30, 10). Each child is offered the press, and their answers do
    // not affect the result.
    for (guiBaseObject* child : children) child->mousePress(x - hitRect.x, y - hitRect.y, isRelative);
    return true;
}

void guiBaseObject::trackPointer(float, float, bool, bool) {}

// Takes no position, so a release after the pointer has left the element still resets it and its
// children.
void guiBaseObject::mouseRelease() {
    pressState = guiNotPressed;
    setNormalColors();
    for (guiBaseObject* child : children) child->mouseRelease();
}

// --- Values, label and notification -----------------------------------------

void guiBaseObject::update() { updateLabel(); }

bool guiBaseObject::isValueChanged(int index) { return values.changedAt(static_cast<unsigned int>(index)); }

void guiBaseObject::notify() { raiseEvent({guiCallbackValue::ofFloat(values.floatAt(0))}); }

void guiBaseObject::raiseEvent(std::vector<guiCallbackValue> eventValues) {
    guiCallbackData data;
    data.elementName = name;
    data.xmlName = xmlName;
    data.values = std::move(eventValues);
    ofNotifyEvent(elementEvent, data, this);
}

void guiBaseObject::updateDecimalPlaces() {
    // The narrower the range of value 0, the more digits are shown. A range of 0 to 1 is not below
    // 1.0, so it gets 2 places.
    float r = std::fabs(values.maxAt(0) - values.minAt(0));
    if (r < 0.001f) decimalPlaces = 6;
    else if (r < 0.01f) decimalPlaces = 5;
    else if (r < 0.1f) decimalPlaces = 4;
    else if (r < 1.0f) decimalPlaces = 3;
    else if (r < 10.0f) decimalPlaces = 2;
    else decimalPlaces = 1;
}

void guiBaseObject::updateLabel() {
    labelString = name;
    for (int i = 0; i < values.valueCount(); ++i) {
        unsigned int index = static_cast<unsigned int>(i);
        if (dataType == 0) {
            updateDecimalPlaces();
            labelString += " " + ofToString(values.floatAt(index), decimalPlaces);
        } else if (dataType == 1) {
            labelString += " " + ofToString(values.intAt(index), 0);
        } else if (dataType == 2) {
            labelString += " " + ofToString(values.boolAt(index), 0);
        }
    }
    // The text has to be set before updateBounds, which measures the label's height.
    label.setText(labelString);
    updateBounds();
}

void guiBaseObject::updateBounds() {
    if (showLabel) {
        float h = label.textHeight();
        // With a label 12 high, a spacing of 5 and a control 20 high, hitRect starts 17 below the
        // top and boundsRect becomes 37 high. The sum starts from hitRect's height, so repeated
        // calls do not make it grow.
        hitRect.y = boundsRect.y + h + labelSpacing;
        boundsRect.height = h + hitRect.height + labelSpacing;
    } else {
        hitRect.y = boundsRect.y;
    }
}

// Neither notifies nor rebuilds the label; the text follows at the next updateLabel.
void guiBaseObject::setValue(float value, int index) { values.assignValue(value, static_cast<unsigned int>(index)); }

void guiBaseObject::valuesRestored() {}

// --- Drawing and colours ------------------------------------------------------

void guiBaseObject::renderLabel() {
    if (!showLabel) return;
    const rgbaColor& c = labelColor.currentColor();
    ofSetColorf(c.r, c.g, c.b, c.a);
    label.renderText(boundsRect.x, boundsRect.y + label.singleLineHeight());
}

void guiBaseObject::render() {}

void guiBaseObject::setSelectedColors() {
    foregroundColor.setState(guiColorSelected);
    backgroundColor.setState(guiColorSelected);
    outlineColor.setState(guiColorSelected);
    labelColor.setState(guiColorSelected);
}

void guiBaseObject::setNormalColors() {
    foregroundColor.setState(guiColorNormal);
    backgroundColor.setState(guiColorNormal);
    outlineColor.setState(guiColorNormal);
    labelColor.setState(guiColorNormal);
}

void guiBaseObject::setForegroundColor(int r, int g, int b, int a) { foregroundColor.setColor(r, g, b, a); }
void guiBaseObject::setForegroundSelectedColor(int r, int g, int b, int a) { foregroundColor.setSelectedColor(r, g, b, a); }
void guiBaseObject::setBackgroundColor(int r, int g, int b, int a) { backgroundColor.setColor(r, g, b, a); }
void guiBaseObject::setBackgroundSelectedColor(int r, int g, int b, int a) { backgroundColor.setSelectedColor(r, g, b, a); }
void guiBaseObject::setOutlineColor(int r, int g, int b, int a) { outlineColor.setColor(r, g, b, a); }
void guiBaseObject::setOutlineSelectedColor(int r, int g, int b, int a) { outlineColor.setSelectedColor(r, g, b, a); }
void guiBaseObject::setLabelColor(int r, int g, int b, int a) { labelColor.setColor(r, g, b, a); }
void guiBaseObject::setLabelSelectedColor(int r, int g, int b, int a) { labelColor.setSelectedColor(r, g, b, a); }
