// modeSheetView: the viewer's sheet of every blend mode at once (key g). In
// place of the single picture, the picture area shows one cell per mode,
// laid out and drawn as quorvane-render's gallery lays out and draws it,
// from the area's top-left corner; the cell of the mode in use is outlined.
// It answers which cell a point is in, notices a second press on the same
// cell (a double click) and which cell the pointer is over. Choosing the
// mode is the application's: the sheet only says which.
#pragma once
#include <cstdint>

#include "blendControls.h"
#include "modeSheetLayout.h"
#include "ofTypes.h"

class ofImage;
class shaderProgram;

class modeSheetView {
public:
    /// Two presses on one cell at most this far apart are a double click,
    /// as in the file lists.
    static constexpr uint64_t doubleClickMillis = 500;

    bool shown() const { return isShown; }
    /// The sheet in place of the single picture, or the other way round.
    void toggle();
    void hide();

    /// Lays the sheet out in `area` (window pixels) for a base picture of
    /// this size; every frame, as the area and the picture may change.
    void setArea(const ofRectangle& area, float pictureWidth, float pictureHeight);
    /// Whether a sheet fits: a picture is loaded and one pixel of each cell
    /// has room.
    bool fits() const { return hasRoom; }
    const modeSheetLayout& layout() const { return sheet; }

    /// The mode whose cell holds the window point (x, y); -1 for none, and
    /// while the sheet is not shown.
    int modeAt(float x, float y) const;
    /// A press of the first button at (x, y) at `nowMillis`: the mode whose
    /// cell it hit (-1 for none); `twice` says whether it is the second
    /// press on that cell within doubleClickMillis.
    int press(float x, float y, uint64_t nowMillis, bool& twice);
    /// The pointer is at (x, y): true when that changes the cell it is over.
    bool hover(float x, float y);
    /// The mode whose cell the pointer is over, -1 for none.
    int hoveredMode() const { return shown() ? hovered : -1; }

    /// Every cell, and an outline round the cell of params' mode.
    void draw(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params) const;

    bool operator==(const modeSheetView& o) const;

private:
    bool isShown = false;
    bool hasRoom = false;
    modeSheetLayout sheet;
    float originX = 0, originY = 0;  ///< the sheet's top-left corner
    int hovered = -1;
    int lastPressMode = -1;
    uint64_t lastPressAt = 0;
};
