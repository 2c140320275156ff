// guiStateColor: state switching and the built-in default colours.
#include "guiStateColor.h"

guiStateColor defaultForeground;
guiStateColor defaultBackground;
guiStateColor defaultOutline;
guiStateColor defaultLabel;
// Static storage sets this to false before any code runs, so the first element made can tell that
// the four defaults above still lack their built-in values.
bool defaultsReady = false;

void guiStateColor::setColor(int r, int g, int b, int a) {
    normal.setColor(r, g, b, a);
}

void guiStateColor::setSelectedColor(int r, int g, int b, int a) {
    selected.setColor(r, g, b, a);
    // The flag stays true from here on, so currentColor can trust selected.
    hasSelected = true;
}

void guiStateColor::setBothColors(int r, int g, int b, int a) {
    setColor(r, g, b, a);
    setSelectedColor(r, g, b, a);
}

void guiStateColor::setState(int newState) {
    state = newState;
}

const rgbaColor& guiStateColor::currentColor() const {
    // Being in the selected state is not enough: a colour given only through setColor keeps
    // showing its normal variant while pressed.
    return (state == guiColorSelected && hasSelected) ? selected : normal;
}

void setBuiltInDefaultColors() {
    defaultForeground.setColor(180, 180, 180, 255);
    defaultForeground.setSelectedColor(100, 140, 220, 255);
    defaultBackground.setColor(12, 12, 12, 200);
    defaultBackground.setSelectedColor(12, 12, 12, 200);
    defaultOutline.setColor(255, 255, 255, 180);
    defaultOutline.setSelectedColor(255, 255, 255, 255);
    defaultLabel.setColor(255, 255, 255, 255);
    defaultLabel.setSelectedColor(255, 255, 255, 255);
    // The colour setters leave state alone, so it is reset here as well.
    defaultForeground.state = defaultBackground.state = defaultOutline.state = defaultLabel.state = guiColorNormal;
    defaultsReady = true;
}
