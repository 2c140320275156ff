// The sheet in the picture area: layout, hits, hover and the outline.
#include "modeSheetView.h"

#include "ofGraphics.h"
#include "modeSheet.h"

namespace {

// The outline: the panel's label colour, two pixels inside the cell's edges
// (the cells touch), round its picture and its name alike.
constexpr int outlineRed = 255, outlineGreen = 0, outlineBlue = 128;
constexpr float outlineWidth = 2;

}  // namespace

void modeSheetView::toggle() {
    isShown = !isShown;
    hovered = -1;
    lastPressMode = -1;
}

void modeSheetView::hide() {
    if (isShown) toggle();
}

void modeSheetView::setArea(const ofRectangle& area, float pictureWidth, float pictureHeight) {
    originX = area.x;
    originY = area.y;
    hasRoom = modeSheetFitting(area.width, area.height, int(pictureWidth), int(pictureHeight), sheet);
}

int modeSheetView::modeAt(float x, float y) const {
    if (!isShown || !hasRoom) return -1;
    return sheet.modeAt(x - originX, y - originY);
}

int modeSheetView::press(float x, float y, uint64_t nowMillis, bool& twice) {
    const int mode = modeAt(x, y);
    twice = mode >= 0 && mode == lastPressMode && nowMillis - lastPressAt < doubleClickMillis;
    // A double click ends with its second press: a third starts afresh.
    lastPressMode = twice ? -1 : mode;
    lastPressAt = nowMillis;
    return mode;
}

bool modeSheetView::hover(float x, float y) {
    const int now = modeAt(x, y);
    if (now == hovered) return false;
    hovered = now;
    return true;
}

void modeSheetView::draw(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params) const {
    if (!hasRoom) return;
    drawModeSheet(shader, base, blend, params, sheet, originX, originY);
    const int mode = params.blendMode;
    if (mode < 0 || mode >= sheet.modes) return;
    const float inset = outlineWidth / 2;
    ofPushStyle();
    ofNoFill();
    ofSetLineWidth(outlineWidth);
    ofSetColor(outlineRed, outlineGreen, outlineBlue, 255);
    ofRect(originX + float(sheet.cellX(mode)) + inset, originY + float(sheet.cellY(mode)) + inset,
           float(sheet.cellWidth) - outlineWidth, float(sheet.pitchY()) - outlineWidth);
    ofPopStyle();
}

bool modeSheetView::operator==(const modeSheetView& o) const {
    return isShown == o.isShown && hasRoom == o.hasRoom && sheet == o.sheet && originX == o.originX &&
           originY == o.originY && hoveredMode() == o.hoveredMode();
}
