// pictureView: fit, zoom steps and the pan offset kept inside the picture.
#include "pictureView.h"

#include <algorithm>
#include <cmath>

namespace {

// Two steps double the scale: a picture that fits at 0.25 goes to about 0.35, then 0.5.
const float zoomStep = std::sqrt(2.0f);
// Zoom steps land on fit again despite rounding.
constexpr float closeToFit = 1.01f;

// How far the offset may go in one direction: none when the picture shows
// whole that way.
float offsetLimit(float pictureSide, float areaSide, float scale) {
    // A 2000-pixel side in a 1000-pixel area may move by 1000 at scale 1, but by 0 at scale 0.5,
    // where the area spans all 2000.
    return std::max(0.0f, pictureSide - areaSide / scale);
}

}  // namespace

void pictureView::setArea(const ofRectangle& area) {
    shownArea = area;
    shownArea.width = std::max(1.0f, area.width);
    shownArea.height = std::max(1.0f, area.height);
    clampOffset(offsetX, offsetY);
}

void pictureView::setPicture(float width, float height) {
    // Calling this again with the same size must not undo the user's zoom and pan.
    if (width == pictureWidth && height == pictureHeight) return;
    pictureWidth = width;
    pictureHeight = height;
    fit();
}

void pictureView::fit() {
    // chosenScale keeps its old value; scale() ignores it while this is set.
    isFitting = true;
    offsetX = offsetY = 0;
}

float pictureView::fitScale() const {
    // Negated so that a NaN size gives 1 as well as an empty one.
    if (!(pictureWidth > 0) || !(pictureHeight > 0)) return 1;
    // A 4000 by 2000 picture in a 1000 by 800 area gives the smallest of 1, 0.25 and 0.4: 0.25.
    return std::min({1.0f, shownArea.width / pictureWidth, shownArea.height / pictureHeight});
}

float pictureView::scale() const { return isFitting ? fitScale() : chosenScale; }

bool pictureView::plain() const { return scale() == 1 && offsetX == 0 && offsetY == 0 && !canPan(); }

bool pictureView::canPan() const {
    const float s = scale();
    return offsetLimit(pictureWidth, shownArea.width, s) > 0 || offsetLimit(pictureHeight, shownArea.height, s) > 0 ||
           offsetX > 0 || offsetY > 0;
}

ofRectangle pictureView::sourceRect() const {
    const float s = scale();
    return ofRectangle(offsetX, offsetY, std::min(pictureWidth - offsetX, shownArea.width / s),
                       std::min(pictureHeight - offsetY, shownArea.height / s));
}

ofRectangle pictureView::screenRect() const {
    const ofRectangle source = sourceRect();
    const float s = scale();
    return ofRectangle(shownArea.x, shownArea.y, source.width * s, source.height * s);
}

void pictureView::zoomTo(float newScale, float x, float y, bool pointKept) {
    const float old = scale();
    const float fitAt = fitScale();
    newScale = std::min(maxScale, newScale);
    // The picture point under (x, y) stays under it; a point off the
    // picture stands for the nearest one on it.
    const float px = std::clamp(offsetX + (x - shownArea.x) / old, 0.0f, pictureWidth);
    const float py = std::clamp(offsetY + (y - shownArea.y) / old, 0.0f, pictureHeight);
    if (newScale <= fitAt * closeToFit) {
        fit();
        return;
    }
    isFitting = false;
    chosenScale = newScale;
    offsetX = px - (x - shownArea.x) / newScale;
    offsetY = py - (y - shownArea.y) / newScale;
    if (pointKept) clampOffset(offsetX, offsetY);
    else clampOffset();
}

void pictureView::zoomAt(int steps, float x, float y) {
    zoomTo(scale() * std::pow(zoomStep, float(steps)), x, y, true);
}

void pictureView::zoomIn() {
    const ofRectangle shown = screenRect();
    // The centre of the drawn part, not of the area, which a small picture does not fill.
    zoomTo(scale() * zoomStep, shown.x + shown.width / 2, shown.y + shown.height / 2);
}

void pictureView::zoomOut() {
    const ofRectangle shown = screenRect();
    zoomTo(scale() / zoomStep, shown.x + shown.width / 2, shown.y + shown.height / 2);
}

void pictureView::actualSize() {
    const ofRectangle shown = screenRect();
    const float cx = shown.x + shown.width / 2, cy = shown.y + shown.height / 2;
    if (fitScale() >= 1) {
        fit();  // fit is the picture's own size
        return;
    }
    const float px = offsetX + (cx - shownArea.x) / scale(), py = offsetY + (cy - shownArea.y) / scale();
    // Set directly, because zoomTo(1) would snap back to a fit of 0.995. The point above had to be
    // worked out first, while scale() still gave the old scale.
    isFitting = false;
    chosenScale = 1;
    offsetX = px - (cx - shownArea.x);
    offsetY = py - (cy - shownArea.y);
    clampOffset();
}

bool pictureView::pan(float dx, float dy) {
    if (!canPan()) return false;
    const float s = scale();
    const float keptX = offsetX, keptY = offsetY;
    offsetX -= dx / s;
    offsetY -= dy / s;
    clampOffset(keptX, keptY);
    return true;
}

void pictureView::clampOffset(float keptX, float keptY) {
    const float s = scale();
    const float farX = std::max(offsetLimit(pictureWidth, shownArea.width, s), std::min(keptX, pictureWidth));
    const float farY = std::max(offsetLimit(pictureHeight, shownArea.height, s), std::min(keptY, pictureHeight));
    offsetX = std::clamp(offsetX, 0.0f, farX);
    offsetY = std::clamp(offsetY, 0.0f, farY);
}

bool pictureView::operator==(const pictureView& o) const {
    return shownArea.x == o.shownArea.x && shownArea.y == o.shownArea.y && shownArea.width == o.shownArea.width &&
           shownArea.height == o.shownArea.height && pictureWidth == o.pictureWidth &&
           pictureHeight == o.pictureHeight && isFitting == o.isFitting && chosenScale == o.chosenScale &&
           offsetX == o.offsetX && offsetY == o.offsetY;
}
