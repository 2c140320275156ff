// guiTypeFileLister: the entry names of a dirFileList as a scrollable list
// with a scroll bar on its left. A single click outlines a row; a second
// click on the same row within doubleClickTime selects that entry in the list
// model and raises the element's event with the row, the entry's path and
// its name. Only the rows that fit are drawn, whatever the list's length.
#pragma once
#include <cstdint>
#include <string>

#include "dirFileList.h"
#include "guiBaseObject.h"

class guiTypeFileLister : public guiBaseObject {
public:
    int rowHeight = 12;          ///< row pitch; raised to the text's line pitch when drawn
    int doubleClickTime = 500;   ///< ms between two clicks on a row that selects it
    int selectedRow = -1;        ///< drawn filled and sent by notify; the application writes it too
    int lastClickRow = -1;       ///< drawn outlined
    int64_t lastClickTime = 0;   ///< ms, the framework's clock
    bool draggingBar = false;    ///< a press that began on the scroll bar is held
    float barWidth = 20;         ///< the scroll bar strip at the left of the hit area
    float scrollPosition = 0;    ///< 0 to 1: which rows are shown
    int firstRow = 0;            ///< first entry shown, from the last draw
    int endRow = 0;              ///< one past the last entry shown, from the last draw
    dirFileList* fileList = nullptr;  ///< not owned

    /// Takes the list and the name (the XML name is made from it), lays out
    /// the label, makes the hit area width by height, and keeps the frame
    /// colour the same when pressed.
    void setupFileLister(const std::string& listerName, dirFileList* list, float width, float height);
    /// A press on the bar strip scrolls and keeps scrolling while dragged; a
    /// press on the list marks the row under it, a second quick press on the
    /// same row selects it.
    void trackPointer(float x, float y, bool isFirstHit, bool isRelative) override;
    /// The base release, and the end of a scroll bar drag.
    void mouseRelease() override;
    /// Raises the event with selectedRow, the list's selected path and name.
    void notify() override;
    /// Background, label, scroll handle and track, frame, then the rows shown.
    void render() override;

    /// Scrolls by `rows` rows (negative: up), within the list (the wheel).
    void scrollRows(int rows);
    /// Selects `row` as a double click on it does (the list model, the
    /// highlight and the event), scrolling the list so that the row shows;
    /// false, changing nothing, for a row the list does not have.
    bool pickRow(int row);
    /// How many rows fit the list (as the last draw, or the next, lays out).
    int rowsShown();

private:
    /// The scroll position whose first row shown is `row`.
    void scrollToFirstRow(int row);
    /// Draws the rows that fit into (x, y, width, height) and remembers
    /// which they are and their pitch, for the click mapping.
    void drawList(float x, float y, float width, float height);
};
