// The gallery's layout: one cell for each blend mode, in the squarest grid
// that holds them all (5 x 5 for 25), filled row by row. Plain C++.
#pragma once

struct galleryGrid {
    int columns, rows;
};

/// The fewest columns whose square holds `cells` (at least one), and the
/// rows those columns need.
constexpr galleryGrid galleryGridFor(int cells) {
    int columns = 1;
    while (columns * columns < cells) ++columns;
    return {columns, (cells + columns - 1) / columns};
}
