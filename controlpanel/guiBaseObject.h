// guiBaseObject: the base of every control panel element, of the tabs and of
// the container. It holds the element's name, label, rectangles, colours and
// values, builds the label line above the hit area, runs the press protocol
// that carries the mouse from the container through a tab to an element, and
// raises the element's event. Element types override single operations.
//
// The virtual operations below are the element interface, 42 of them in this
// order, and all are kept whether or not this program calls them (no class
// gives saveSettingsAs a body, and only the container gives the other
// settings operations theirs), so that an element type written against the
// interface finds every one where it expects it.
#pragma once
#include <string>
#include <vector>

#include "guiCallbackData.h"
#include "guiStateColor.h"
#include "guiTextBase.h"
#include "guiValueSet.h"
#include "ofEvent.h"
#include "ofTypes.h"

/// An element's pressState: whether a press that began on it is held.
constexpr int guiNotPressed = 0, guiPressed = 1;

class guiBaseObject {
public:
    /// Copies the four default colours (giving them their built-in values
    /// first when no element has been made yet).
    guiBaseObject();

    std::string name;         ///< display name; a tab's title
    std::string labelString;  ///< name followed by the formatted values
    std::string xmlName;      ///< key in the settings file and in lookups
    ofRectangle boundsRect;   ///< the whole element, label included
    ofRectangle hitRect;      ///< takes presses, holds the control's graphics
    guiStateColor foregroundColor;
    guiStateColor backgroundColor;
    guiStateColor outlineColor;
    guiStateColor labelColor;
    int decimalPlaces = 2;    ///< digits after the point of float values
    guiTextBase label;
    std::vector<guiBaseObject*> children;  ///< not owned
    ofEvent<guiCallbackData> elementEvent; ///< raised by notify
    bool locked = false;
    float labelSpacing = 5;   ///< gap between label text and hit area
    bool showLabel = true;
    int pressState = guiNotPressed;  ///< guiNotPressed or guiPressed
    int dataType = 0;         ///< 0 float, 1 int, 2 bool
    guiValueSet values;

    virtual void setXmlName(const std::string& key);
    /// Hands the font to the label.
    virtual void setFont(ofTrueTypeFont* font);
    /// Press at (x, y) in the parent's coordinates: false unless inside
    /// hitRect (edges included); else pressed state, selected colours, a
    /// first-hit trackPointer and the press passed to every child in this
    /// element's hit coordinates; true.
    virtual bool mousePress(float x, float y, bool isRelative);
    /// Pointer movement while pressed; nothing here, controls change their
    /// value in it.
    virtual void trackPointer(float x, float y, bool isFirstHit, bool isRelative);
    /// Back to the normal state and colours; releases every child.
    virtual void mouseRelease();
    /// Settings operations: nothing here; the container gives them bodies.
    /// Saving under another name is kept as part of the interface, though
    /// no class here gives it a body and nothing calls it.
    virtual void saveSettingsAs(const std::string& fileName);
    virtual void restoreSettings();
    virtual void saveSettings();
    virtual void loadSettings(const std::string& fileName);
    virtual void lock();
    virtual void unlock();
    /// The XML name made from the display name: spaces as "_", upper-cased.
    virtual void makeXmlNameFromName();
    virtual void setShowLabel(bool show);
    virtual void setTypeInt();
    virtual void setTypeFloat();
    virtual void setTypeBool();
    /// Moves both rectangles' top-left corner to (x, y).
    virtual void setPosition(float x, float y);
    /// Gives both rectangles this width and height.
    virtual void setSize(float width, float height);
    /// boundsRect x, y, width and height.
    virtual float getPosX();
    virtual float getPosY();
    virtual float getWidth();
    virtual float getHeight();
    /// Per-frame refresh: rebuilds the label.
    virtual void update();
    /// The changed flag of value index.
    virtual bool isValueChanged(int index);
    /// Raises elementEvent with name, xmlName and the first value as a float.
    virtual void notify();
    /// Digits after the point from the first value's range: the smaller the
    /// range, the more digits (1 to 6).
    virtual void updateDecimalPlaces();
    /// labelString = name and the values formatted by dataType; hands it to
    /// the label and lays out label and hit area.
    virtual void updateLabel();
    /// Puts the hit area below the label band and sizes boundsRect to hold both.
    virtual void updateBounds();
    /// Draws the label at the element's top-left corner in the label colour.
    virtual void renderLabel();
    /// Draws the element; nothing here.
    virtual void render();
    /// Selected state on all four colours.
    virtual void setSelectedColors();
    /// Normal state on all four colours.
    virtual void setNormalColors();
    /// Colour setters, 0-255 channels.
    virtual void setForegroundColor(int r, int g, int b, int a);
    virtual void setForegroundSelectedColor(int r, int g, int b, int a);
    virtual void setBackgroundColor(int r, int g, int b, int a);
    virtual void setBackgroundSelectedColor(int r, int g, int b, int a);
    virtual void setOutlineColor(int r, int g, int b, int a);
    virtual void setOutlineSelectedColor(int r, int g, int b, int a);
    virtual void setLabelColor(int r, int g, int b, int a);
    virtual void setLabelSelectedColor(int r, int g, int b, int a);
    /// Assigns value index, clamped to its range (refused for a zero range).
    virtual void setValue(float value, int index);
    /// Called after the settings file has set the values; nothing here.
    virtual void valuesRestored();

    virtual ~guiBaseObject() = default;

    bool isLocked() const { return locked; }

    /// True when (x, y) lies in rect, all four edges included.
    static bool insideRect(const ofRectangle& rect, float x, float y);

protected:
    /// Raises elementEvent with a record of name, xmlName and `eventValues`
    /// (each element type's notify says which).
    void raiseEvent(std::vector<guiCallbackValue> eventValues);
};
