// guiTypeTextDropDown: picks one of a fixed list of texts. Closed, a one-row
// box showing the chosen text with a small square in its top right corner; a
// press on it unfolds the list; a press on a row chooses it, folds the list
// and notifies with the index and the text; a press anywhere else folds it
// without a choice when the mouse is released. Its value is the index.
#pragma once
#include <string>
#include <vector>

#include "guiBaseObject.h"

/// Height of the closed box and of each row, shared by all drop-downs: 15, or
/// the label's text height when that is taller.
extern int dropDownRowHeight;

class guiTypeTextDropDown : public guiBaseObject {
public:
    std::vector<std::string> entries;  ///< in display order
    bool isOpen = false;               ///< the list is unfolded

    /// Copies the entries, appends the index (unclamped) with the range
    /// 0..entries - 1, names the element and makes its XML name, and gives
    /// it the closed box's height.
    void setupDropDown(const std::string& dropDownName, int defaultIndex, const std::vector<std::string>& items);
    /// Per frame: row height, a width that fits the widest entry (never
    /// narrower than before), the label, and the hit area of the closed box
    /// or of the whole unfolded list.
    void update() override;
    /// Presses only: opens the closed box, or chooses the row under the
    /// pointer in the open list.
    void trackPointer(float x, float y, bool isFirstHit, bool isRelative) override;
    /// Folds the list unless the release ends a press on this drop-down.
    void mouseRelease() override;
    /// Raises the event with the index and, when it names an entry, its text.
    void notify() override;
    /// Label, then the closed box or every row of the open list.
    void render() override;
    /// Notifies once with the index the settings file gave.
    void valuesRestored() override;

private:
    void refreshRowHeight();
    /// The entry the chosen index names, or "" when it names none.
    std::string chosenText();
    void drawRow(float x, float y, float width, float rh, const rgbaColor& fill, bool withCorner,
                 const std::string& text);
};
