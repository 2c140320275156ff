// guiTypeSlider: a horizontal bar showing one number between a minimum and a
// maximum as its filled part, with the name and the formatted number above.
// The first mouse button sets it from the pointer; any other button drags it
// finely (the bar end moves a fiftieth as far as the pointer). Every press
// and drag that reaches it notifies.
#pragma once
#include <string>

#include "guiBaseObject.h"

class guiTypeSlider : public guiBaseObject {
public:
    /// Appends the value with its range (unclamped) and names the slider.
    void setupSlider(const std::string& sliderName, float value, float min, float max);
    /// While pressed: the bar end jumps to x (positions), or moves by a
    /// fiftieth of x (movements, after the press itself); then notifies.
    void trackPointer(float x, float y, bool isFirstHit, bool isRelative) override;
    /// Label, background, the filled part in the foreground colour, outline.
    void render() override;
    /// Notifies once with the value the settings file gave.
    void valuesRestored() override;
};
