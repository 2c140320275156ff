// guiTypePanel: one tab of the control panel. A framed box with its title
// and a lock button, holding elements in columns; it places new elements in
// the current column, passes presses and drags on to them, and freezes them
// while locked.
#pragma once
#include <string>
#include <vector>

#include "guiBaseObject.h"
#include "ofTypes.h"

class guiTypePanel : public guiBaseObject {
public:
    guiTypePanel();

    ofRectangle lockRect;        ///< the lock button, relative to boundsRect's corner
    float columnSpacing = 16;    ///< gap between neighbouring columns
    float elementSpacing = 16;   ///< gap between elements of a column
    /// Per column: x the left edge, y the top of the next element, width
    /// the column width. Relative to hitRect's corner.
    std::vector<ofRectangle> columns;
    std::vector<int> elementColumn;  ///< column index of each child
    int currentColumn = 0;           ///< the column addElement fills

    /// Names the tab, puts the first column at (x, y) with width 50 and
    /// makes the box and frame colours the same in both states.
    void setupPanel(const std::string& tabName, float x, float y);
    /// Appends a column of this width right of the last one, at y 20.
    void addColumn(float width);
    /// Chooses the column for the next elements, clamped to the columns there are.
    void selectColumn(int index);
    /// Places the element (not owned) at the top of the current column's free
    /// space, below the elements already there, and widens the column (moving
    /// the columns right of it) when the element is wider.
    void addElement(guiBaseObject* element);

    /// Refreshes the label, the lock button and every child, and puts each
    /// child back on its column's left edge.
    void update() override;
    /// Draws box, frame, lock button, title and children.
    void render() override;
    /// Takes a press inside the hit area: a press strictly inside the lock
    /// button flips the lock; unless locked the press goes to the children
    /// until one takes it. Coordinates are those of the tab's parent.
    bool mousePress(float x, float y, bool isRelative) override;
    /// While pressed and unlocked, passes the drag to every child: positions
    /// made relative to the hit area, movements unchanged.
    void trackPointer(float x, float y, bool isFirstHit, bool isRelative) override;

private:
    void drawLockIcon();
};
