// guiTypeFileLister: scroll bar, row picking with the double click, and the
// list drawn from the scroll position.
#include "guiTypeFileLister.h"

#include <algorithm>
#include <cmath>

#include "ofGraphics.h"
#include "ofTime.h"

namespace {

void setColor(const rgbaColor& c) { ofSetColorf(c.r, c.g, c.b, c.a); }

// NaN (a zero-high hit area) counts as 0.
float clamp01(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Millisecond readings of the framework's clock as a signed number, so that
// differences are plain subtraction.
int64_t nowMillis() { return static_cast<int64_t>(ofGetElapsedTimeMillis()); }

}  // namespace

void guiTypeFileLister::setupFileLister(const std::string& listerName, dirFileList* list, float width,
                                        float height) {
    fileList = list;
    name = listerName;
    // The XML name is derived from name, so name has to be set first.
    makeXmlNameFromName();
    updateLabel();
    setSize(width, height);
    // This copies the outline colour as it is now; a normal outline colour set later is not
    // carried over to the pressed state.
    outlineColor.selected = outlineColor.normal;
}

// --- Mouse --------------------------------------------------------------------

void guiTypeFileLister::trackPointer(float x, float y, bool isFirstHit, bool isRelative) {
    (void)isRelative;
    // Only the first hit can start a bar drag. The flag then holds until mouseRelease, so the
    // pointer may leave the narrow strip without ending the scroll.
    if (isFirstHit && x < hitRect.x + barWidth) draggingBar = true;
    if (pressState != guiPressed) return;
    if (draggingBar) {
        // The pointer's height within the hit area becomes the position: 50 pixels down an area
        // 200 high gives 0.25. Beyond either end it stays at 0 or 1.
        scrollPosition = clamp01((y - hitRect.y) / hitRect.height);
        return;
    }
    // Only a first hit counts as a click on the list, so dragging across rows marks nothing.
    if (x <= hitRect.x + barWidth || !isFirstHit) return;

    // The row range comes from the last draw, so a click maps to what is on screen; before a draw
    // has shown any rows there is nothing to hit.
    int rows = endRow - firstRow;
    if (rows <= 0) return;
    float fraction = clamp01((y - hitRect.y) / (static_cast<float>(rowHeight) * static_cast<float>(rows)));
    // With 10 rows shown from row 20 at a pitch of 15, a press 40 pixels down gives 40 / 150 * 10
    // = 2.67, so row 22. A fraction of 1 would land on endRow, hence the limit.
    int row = std::min(firstRow + static_cast<int>(fraction * static_cast<float>(rows)), endRow - 1);

    // This compares with the previous click, so the click is recorded only afterwards. selectedRow
    // and the list's selection are both set before notify, which reads them. A third quick click
    // selects again, because the time is renewed on each click.
    if (row == lastClickRow && nowMillis() - lastClickTime < doubleClickTime) {
        selectedRow = row;
        if (fileList) fileList->selectIndex(row);
        notify();
    }
    lastClickRow = row;
    lastClickTime = nowMillis();
}

void guiTypeFileLister::mouseRelease() {
    guiBaseObject::mouseRelease();
    draggingBar = false;
}

void guiTypeFileLister::notify() {
    raiseEvent({guiCallbackValue::ofInt(selectedRow), guiCallbackValue::ofText(fileList ? fileList->selectedPath() : ""),
                guiCallbackValue::ofText(fileList ? fileList->selectedName() : "")});
}

// --- Drawing ------------------------------------------------------------------

void guiTypeFileLister::render() {
    ofPushStyle();
    ofPushMatrix();
    ofFill();
    setColor(backgroundColor.currentColor());
    ofRect(boundsRect.x, boundsRect.y, boundsRect.width, boundsRect.height);

    setColor(labelColor.currentColor());
    renderLabel();

    ofFill();
    setColor(foregroundColor.currentColor());
    // The handle is 5 pixels high, so it travels over the height less 5 and stays inside the
    // track: in a track 200 high, position 1 puts its top at 195.
    ofRect(hitRect.x, hitRect.y + (hitRect.height - 5) * scrollPosition, barWidth, 5);

    ofNoFill();
    setColor(outlineColor.currentColor());
    ofRect(boundsRect.x, boundsRect.y, boundsRect.width, boundsRect.height);
    ofRect(hitRect.x, hitRect.y, barWidth, hitRect.height);

    setColor(labelColor.currentColor());
    if (fileList)
        drawList(hitRect.x + barWidth + 5, hitRect.y, boundsRect.width - (barWidth + 5), boundsRect.height);
    ofPopMatrix();
    ofPopStyle();
}

void guiTypeFileLister::drawList(float x, float y, float width, float height) {
    int entryCount = fileList->entryCount();
    if (entryCount <= 0) return;

    float cw = std::max(label.stringWidth("abcdefg") / 7.0f, 5.0f);
    // The pitch must leave room for a text line plus 2 pixels, so the initial 12 becomes 15 with
    // the bitmap font. Storing it in rowHeight keeps the click mapping in trackPointer on the
    // drawn pitch.
    float lh = std::max(static_cast<float>(rowHeight), label.singleLineHeight() + 2);
    rowHeight = static_cast<int>(lh);

    ofPushStyle();
    // The position chooses the first row, not a pixel offset: 101 entries at 0.5 start at row 50,
    // and position 1 shows the last entry alone.
    firstRow = static_cast<int>(static_cast<float>(entryCount - 1) * scrollPosition);
    // One row less than the height holds is drawn: 200 / 15 - 1 = 12.33, so 12 rows.
    int visible = static_cast<int>(height / lh - 1);
    endRow = std::min(entryCount, firstRow + visible);

    const size_t fitting = static_cast<size_t>(std::max(0.0f, width / cw));
    float baseline = lh;
    for (int i = firstRow; i < endRow; ++i, baseline += lh) {
        std::string text = fileList->entryName(i);
        if (static_cast<float>(text.size()) * cw > width) text.resize(std::min(text.size(), fitting));
        // Text is placed by its baseline, so the row's box starts a pitch less 4 pixels above it,
        // which leaves 4 pixels below the baseline for descenders.
        float rowTop = y + baseline + 4 - lh;
        if (i == selectedRow) {
            ofPushStyle();
            ofFill();
            setColor(foregroundColor.selected);
            ofRect(x, rowTop, width - 5, lh);
            ofPopStyle();
        } else if (i == lastClickRow) {
            ofPushStyle();
            ofNoFill();
            setColor(outlineColor.currentColor());
            ofRect(x, rowTop, width - 2, lh);
            ofPopStyle();
        }
        setColor(labelColor.currentColor());
        label.renderString(text, x, y + baseline);
    }
    ofPopStyle();
}

// --- Keys and the wheel -----------------------------------------------------

int guiTypeFileLister::rowsShown() {
    const float lh = std::max(static_cast<float>(rowHeight), label.singleLineHeight() + 2);
    // Uses the same pitch and row formula as drawList, but reports at least 1 so that pickRow has
    // a window to scroll.
    return std::max(1, static_cast<int>(boundsRect.height / lh - 1));
}

void guiTypeFileLister::scrollToFirstRow(int row) {
    const int entryCount = fileList ? fileList->entryCount() : 0;
    // With a single entry the division by entryCount - 1 below would be by zero, and there is
    // nothing to scroll.
    if (entryCount <= 1) return;
    row = std::clamp(row, 0, entryCount - 1);
    const float last = static_cast<float>(entryCount - 1);
    float position = static_cast<float>(row) / last;
    // The draw truncates (entryCount - 1) * position: a position a rounding
    // short of the row would show the one before it.
    while (position < 1.0f && static_cast<int>(last * position) < row) position = std::nextafter(position, 2.0f);
    scrollPosition = clamp01(position);
}

void guiTypeFileLister::scrollRows(int rows) {
    const int entryCount = fileList ? fileList->entryCount() : 0;
    if (entryCount <= 1) return;
    // The first row is worked out from scrollPosition instead of read from firstRow, which changes
    // only on drawing; several wheel steps between two draws therefore add up.
    const int first = static_cast<int>(static_cast<float>(entryCount - 1) * scrollPosition);
    scrollToFirstRow(first + rows);
}

bool guiTypeFileLister::pickRow(int row) {
    if (!fileList || row < 0 || row >= fileList->entryCount()) return false;
    const int first = static_cast<int>(static_cast<float>(fileList->entryCount() - 1) * scrollPosition);
    const int shown = rowsShown();
    // Scrolls no further than needed: a row above the window becomes its first, a row below
    // becomes its last. With 12 rows shown, picking row 30 from above scrolls to 30 - 12 + 1 = 19,
    // so rows 19 to 30 show.
    if (row < first) scrollToFirstRow(row);
    else if (row >= first + shown) scrollToFirstRow(row - shown + 1);
    selectedRow = row;
    fileList->selectIndex(row);
    lastClickRow = row;
    // Raised last, so that listeners find the highlight, the list's selection and the scroll
    // position already updated.
    notify();
    return true;
}
