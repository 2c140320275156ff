// The sheet of every blend mode at once, as geometry: one cell per mode of
// blendModeNames in the grid galleryGridFor gives (5 x 5), filled row by row
// in the drop-down's order, each cell the whole base picture at cellWidth x
// cellHeight with a band for the mode's name below it. The renderer's
// gallery and the viewer's sheet share it, so that both are laid out alike.
// Plain C++, no GL.
#pragma once
#include "galleryGrid.h"

/// Height of the name band under each cell.
constexpr int galleryLabelHeight = 18;

struct modeSheetLayout {
    galleryGrid grid{1, 1};
    int modes = 0;
    int cellWidth = 0, cellHeight = 0;  ///< the picture part of a cell

    /// From one cell's top to the next one's: the picture and its band.
    int pitchY() const { return cellHeight + galleryLabelHeight; }
    int width() const { return cellWidth * grid.columns; }
    int height() const { return pitchY() * grid.rows; }
    /// The top-left corner of `mode`'s cell, from the sheet's.
    int cellX(int mode) const { return (mode % grid.columns) * cellWidth; }
    int cellY(int mode) const { return (mode / grid.columns) * pitchY(); }
    /// The mode whose cell (picture or band) holds the point (x, y), from
    /// the sheet's top-left corner; -1 for none.
    int modeAt(float x, float y) const;
    bool operator==(const modeSheetLayout& o) const {
        return grid.columns == o.grid.columns && grid.rows == o.grid.rows && modes == o.modes &&
               cellWidth == o.cellWidth && cellHeight == o.cellHeight;
    }
};

/// The height of a cell `cellWidth` wide that shows a picture of
/// pictureWidth x pictureHeight with its aspect kept (at least 1).
int galleryCellHeight(int cellWidth, int pictureWidth, int pictureHeight);

/// Every mode in cells of `cellWidth` (heights by galleryCellHeight).
modeSheetLayout modeSheetWithCellWidth(int cellWidth, int pictureWidth, int pictureHeight);

/// The largest sheet of every mode that fits in areaWidth x areaHeight for
/// a picture of this size: each cell as wide as a column of the area allows,
/// narrower when the picture is too tall for the row. False, with `sheet`
/// unchanged, when there is no picture or not one pixel of a cell fits.
bool modeSheetFitting(float areaWidth, float areaHeight, int pictureWidth, int pictureHeight,
                      modeSheetLayout& sheet);
