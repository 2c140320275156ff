// guiStateColor: a colour with a normal and a selected variant, and the four
// global default colours that every new panel element copies.
#pragma once
#include "rgbaColor.h"

/// A guiStateColor's state: which of its two colours it shows.
constexpr int guiColorNormal = 0, guiColorSelected = 1;

struct guiStateColor {
    rgbaColor normal;
    rgbaColor selected;
    int state = guiColorNormal;  ///< guiColorNormal or guiColorSelected
    bool hasSelected = false;  ///< true once a selected colour was given

    /// Sets the normal colour from 0-255 channels.
    void setColor(int r, int g, int b, int a);
    /// Sets the selected colour from 0-255 channels and marks it as given.
    void setSelectedColor(int r, int g, int b, int a);
    /// Gives the normal and the selected colour the same 0-255 channels.
    void setBothColors(int r, int g, int b, int a);
    /// guiColorNormal shows the normal colour, guiColorSelected the selected
    /// one (when one was given).
    void setState(int newState);
    /// The selected colour when the state is guiColorSelected and one was
    /// given, else the normal colour.
    const rgbaColor& currentColor() const;
};

// The colours new elements start with. Changing them affects only elements
// constructed afterwards.
extern guiStateColor defaultForeground;
extern guiStateColor defaultBackground;
extern guiStateColor defaultOutline;
extern guiStateColor defaultLabel;
/// False until the first element has given the defaults their built-in values.
extern bool defaultsReady;

/// Gives the four default colours their built-in values (normal and selected)
/// and sets defaultsReady. Element construction calls it once.
void setBuiltInDefaultColors();
