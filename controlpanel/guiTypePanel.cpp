// guiTypePanel: column layout, lock button and the tab's share of the mouse chain.
#include "guiTypePanel.h"

#include "ofGraphics.h"

guiTypePanel::guiTypePanel() {
    // One column exists from construction on; addColumn, setupPanel and addElement use the vector
    // without checking for an empty one.
    columns.push_back(ofRectangle(20, 20, 30, 20));
}

void guiTypePanel::setupPanel(const std::string& tabName, float x, float y) {
    name = tabName;
    // This also resets the top of the column's free space, so it belongs before the first
    // addElement; later columns are not moved along.
    columns[0] = ofRectangle(x, y, 50, 20);
    // A pressed tab must not change the look of its box and frame.
    backgroundColor.selected = backgroundColor.normal;
    outlineColor.selected = outlineColor.normal;
}

void guiTypePanel::addColumn(float width) {
    const ofRectangle& last = columns.back();
    // A last column at x 20 with width 50 puts the new one at 20 + 50 + 16 = 86.
    columns.push_back(ofRectangle(last.x + last.width + columnSpacing, 20, width, 20));
}

void guiTypePanel::selectColumn(int index) {
    float clamped = static_cast<float>(index);
    // The comparison is done in float, so a negative index stays negative instead of turning into
    // a huge unsigned number beside size().
    float highest = static_cast<float>(columns.size()) - 1.0f;
    if (clamped > highest) clamped = highest;
    if (clamped < 0.0f) clamped = 0.0f;
    currentColumn = static_cast<int>(clamped);
}

void guiTypePanel::addElement(guiBaseObject* element) {
    if (element == nullptr) return;
    ofRectangle& column = columns[static_cast<size_t>(currentColumn)];
    // The label layout settles the element's size, which the lines below use for the free space
    // and the column width.
    element->updateLabel();
    element->setPosition(column.x, column.y);
    // elementColumn and children must grow together, since update pairs them by index.
    elementColumn.push_back(currentColumn);
    children.push_back(element);
    // An element 40 high placed at y 20 leaves the next one at 20 + 40 + 16 = 76.
    column.y += element->getHeight() + elementSpacing;

    float w = element->getWidth();
    if (w >= column.width) {
        float d = w - column.width;
        column.width = w;
        // An element 120 wide in a column of 50 moves the columns to its right by 70. Elements
        // already in those columns follow at the next update.
        for (size_t i = static_cast<size_t>(currentColumn) + 1; i < columns.size(); ++i) columns[i].x += d;
    }
}

void guiTypePanel::update() {
    updateLabel();
    // Measured from the right edge, so it needs the width that updateLabel has just laid out: a
    // tab 300 wide puts the button at 300 - 29 = 271.
    lockRect = ofRectangle(boundsRect.width - (columnSpacing + 10 + 3), elementSpacing - 3, 16, 16);
    for (guiBaseObject* child : children) child->update();
    for (size_t i = 0; i < children.size(); ++i) {
        guiBaseObject* child = children[i];
        float x = columns[static_cast<size_t>(elementColumn[i])].x;
        if (child->boundsRect.x != x) {
            // Both rectangles move by the same distance, which keeps the hit area's place within
            // the element.
            float d = x - child->boundsRect.x;
            child->boundsRect.x += d;
            child->hitRect.x += d;
        }
    }
}

// --- Drawing ------------------------------------------------------------------

void guiTypePanel::render() {
    ofPushStyle();
    ofPushMatrix();
    ofTranslate(boundsRect.x, boundsRect.y);

    ofFill();
    const rgbaColor& back = backgroundColor.currentColor();
    ofSetColorf(back.r, back.g, back.b, back.a);
    ofRect(0, 0, boundsRect.width, boundsRect.height);

    ofNoFill();
    const rgbaColor& frame = outlineColor.currentColor();
    ofSetColorf(frame.r, frame.g, frame.b, frame.a);
    ofRect(0, 0, boundsRect.width, boundsRect.height);

    drawLockIcon();
    // The box origin is dropped before the title is drawn, because renderLabel places it from the
    // element's own corner; the children then get the hit area's corner as their origin.
    ofPopMatrix();

    renderLabel();

    ofPushMatrix();
    ofTranslate(hitRect.x, hitRect.y);
    for (guiBaseObject* child : children) child->render();
    ofPopMatrix();
    ofPopStyle();
}

// A white padlock on a 16 x 16 square: on red with the shackle closed when
// locked; on black with the shackle one pixel higher and cut open on its
// left when unlocked.
void guiTypePanel::drawLockIcon() {
    const int ground = locked ? 200 : 0;
    ofPushMatrix();
    ofFill();
    ofTranslate(lockRect.x, lockRect.y);
    ofSetColor(ground, 0, 0, 255);
    ofRect(0, 0, lockRect.width, lockRect.height);
    ofTranslate(3, 3);
    ofSetColor(255, 255, 255, 255);
    ofEllipse(5, locked ? 5.0f : 4.0f, 8, 9);
    ofSetColor(ground, 0, 0, 255);
    // A smaller ellipse in the ground colour hollows out the white one, leaving a ring; the body
    // drawn next covers its lower half. The drawing order makes the shape.
    ofEllipse(5, locked ? 5.0f : 4.4f, 4.8f, 5.4f);
    ofSetColor(255, 255, 255, 255);
    ofRect(0, 5, 10, 5);
    if (!locked) {
        ofSetColor(0, 0, 0, 255);
        ofRect(0, 2.5f, 3.5f, 2.5f);
    }
    ofPopMatrix();
}

// --- Mouse --------------------------------------------------------------------

bool guiTypePanel::mousePress(float x, float y, bool isRelative) {
    if (!insideRect(hitRect, x, y)) return false;
    pressState = guiPressed;
    // The lock button is kept relative to the corner of boundsRect, while children are placed
    // relative to hitRect, so the two tests use different offsets.
    float dx = x - boundsRect.x, dy = y - boundsRect.y;
    bool onLock = lockRect.x < dx && dx < lockRect.x + lockRect.width && lockRect.y < dy &&
                  dy < lockRect.y + lockRect.height;
    if (onLock) locked = !locked;
    setSelectedColors();
    // Tested after the flip: a press that locks the tab stops here, while one that unlocks it goes
    // on to the children. Either way the press counts as taken.
    if (locked) return true;
    // The first child to take the press ends the search, so where children overlap the one added
    // earlier wins.
    for (guiBaseObject* child : children)
        if (child->mousePress(x - hitRect.x, y - hitRect.y, isRelative)) break;
    return true;
}

void guiTypePanel::trackPointer(float x, float y, bool isFirstHit, bool isRelative) {
    if (pressState != guiPressed) return;
    // Movements are distances without an origin, so only positions are shifted into the children's
    // coordinates.
    if (!isRelative) {
        x -= hitRect.x;
        y -= hitRect.y;
    }
    if (locked) return;
    for (guiBaseObject* child : children) child->trackPointer(x, y, isFirstHit, isRelative);
}
