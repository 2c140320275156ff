// pictureView: which part of the base picture shows where in the picture
// area (pictureArea.h). A picture that fits is shown at its own size at the
// area's top-left corner; a larger one is shown whole, scaled down with its
// aspect kept, until the user zooms (in steps of the square root of 2, from
// that fit up to 16 times) or pans. The picture's top-left corner never
// comes inside the area: what shows starts at the area's corner. No drawing
// here: the geometry only.
#pragma once
#include "ofTypes.h"

class pictureView {
public:
    static constexpr float maxScale = 16;

    /// The picture area in window pixels (every frame, from the window size).
    void setArea(const ofRectangle& area);
    /// The base picture's size; a new size starts again at fit.
    void setPicture(float width, float height);
    const ofRectangle& area() const { return shownArea; }

    /// Back to the whole picture (keys 0 and f, and a new base picture).
    void fit();
    /// The picture at its own size, the centre of what showed kept (key 1).
    void actualSize();
    /// One step in or out around the centre of what shows (keys + and -).
    void zoomIn();
    void zoomOut();
    /// `steps` steps (negative: out) around the window point (x, y): the
    /// picture point under it stays there in both directions (the wheel),
    /// even where that leaves the picture's far side short of the area's.
    void zoomAt(int steps, float x, float y);
    /// Moves the picture with the pointer by (dx, dy) window pixels, no
    /// further than its edges allow; false when it cannot move.
    bool pan(float dx, float dy);
    /// Whether the picture can move: it is larger than the area at its
    /// scale, or a zoom left part of it above or left of the area.
    bool canPan() const;

    /// Screen pixels per picture pixel.
    float scale() const;
    /// The scale at which the whole picture fits, at most 1.
    float fitScale() const;
    bool fitting() const { return isFitting; }
    /// True while the picture is drawn as the plain pass draws it: its own
    /// size at the area's corner, nothing cut off.
    bool plain() const;
    /// The part of the picture that shows (picture pixels) and where it
    /// shows (window pixels); empty for an empty picture.
    ofRectangle sourceRect() const;
    ofRectangle screenRect() const;

    bool operator==(const pictureView& o) const;

private:
    /// Sets the scale (fit when it comes back to it or below), keeping the
    /// picture point under window point (x, y) in place; with `pointKept`
    /// also where the picture then leaves part of the area empty.
    void zoomTo(float newScale, float x, float y, bool pointKept = false);
    /// Keeps the offset from 0 to the farthest that leaves no part of the
    /// area empty, or to `keptX`/`keptY` where that is farther (an offset a
    /// zoom around the pointer set, which a pan may bring back but not
    /// push further); never beyond the picture's far side.
    void clampOffset(float keptX = 0, float keptY = 0);

    ofRectangle shownArea;
    float pictureWidth = 0, pictureHeight = 0;
    bool isFitting = true;
    float chosenScale = 1;
    /// The picture point at the area's top-left corner.
    float offsetX = 0, offsetY = 0;
};
