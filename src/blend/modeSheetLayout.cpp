// The sheet's cells: sizes, fitting and which cell a point is in.
#include "modeSheetLayout.h"

#include <cmath>

#include "blendModeNames.h"

int modeSheetLayout::modeAt(float x, float y) const {
    if (!(x >= 0) || !(y >= 0) || cellWidth <= 0 || x >= float(width()) || y >= float(height())) return -1;
    const int mode = int(y) / pitchY() * grid.columns + int(x) / cellWidth;
    return mode < modes ? mode : -1;
}

int galleryCellHeight(int cellWidth, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
    const long height = std::lround(double(cellWidth) * pictureHeight / pictureWidth);
    return height < 1 ? 1 : int(height);
}

modeSheetLayout modeSheetWithCellWidth(int cellWidth, int pictureWidth, int pictureHeight) {
    modeSheetLayout sheet;
    sheet.modes = int(blendModeNames.size());
    sheet.grid = galleryGridFor(sheet.modes);
    sheet.cellWidth = cellWidth;
    sheet.cellHeight = galleryCellHeight(cellWidth, pictureWidth, pictureHeight);
    return sheet;
}

bool modeSheetFitting(float areaWidth, float areaHeight, int pictureWidth, int pictureHeight,
                      modeSheetLayout& sheet) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return false;
    const galleryGrid grid = galleryGridFor(int(blendModeNames.size()));
    if (!(areaWidth >= float(grid.columns)) || !(areaHeight > 0)) return false;
    const int columnWidth = int(areaWidth) / grid.columns;
    const int rowHeight = int(areaHeight) / grid.rows - galleryLabelHeight;
    if (columnWidth < 1 || rowHeight < 1) return false;
    int cellWidth = columnWidth;
    if (galleryCellHeight(cellWidth, pictureWidth, pictureHeight) > rowHeight) {
        // A picture taller than the row allows: as wide as its height there
        // lets it be.
        cellWidth = int(std::floor(double(rowHeight) * pictureWidth / pictureHeight));
        while (cellWidth > 1 && galleryCellHeight(cellWidth, pictureWidth, pictureHeight) > rowHeight) --cellWidth;
        if (cellWidth < 1 || galleryCellHeight(cellWidth, pictureWidth, pictureHeight) > rowHeight) return false;
    }
    sheet = modeSheetWithCellWidth(cellWidth, pictureWidth, pictureHeight);
    return true;
}
