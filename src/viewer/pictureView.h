// pictureView: which part of the base picture shows where in the picture
// area, the area right of the panel from (650, 10) to the window's right and
// bottom edges. A picture that fits is shown at its own size at the area's
// top-left corner; a larger one is shown whole, scaled down with its aspect
// kept, until the user zooms (in steps of the square root of 2, from that
// fit up to 16 times) or pans. No drawing here: the geometry only.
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
    /// picture point under it stays there (the wheel).
    void zoomAt(int steps, float x, float y);
    /// Moves the picture with the pointer by (dx, dy) window pixels; false
    /// when it shows whole in both directions and cannot move.
    bool pan(float dx, float dy);
    /// Whether the picture at its scale is larger than the area.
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
    /// picture point under window point (x, y) in place.
    void zoomTo(float newScale, float x, float y);
    void clampOffset();

    ofRectangle shownArea;
    float pictureWidth = 0, pictureHeight = 0;
    bool isFitting = true;
    float chosenScale = 1;
    /// The picture point at the area's top-left corner.
    float offsetX = 0, offsetY = 0;
};
