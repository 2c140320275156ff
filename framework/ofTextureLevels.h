// Reduced copies of a picture's textures for drawing it smaller than its
// size: level k is the picture at 1 / 2^k of its size (each side halved k
// times, rounded down, at least 1), every level made by the GPU from the one
// before with a 2 x 2 average. Drawn from the level nearest above the size
// on screen, a shrunk photo keeps its detail without aliasing. Rectangle
// textures have no mipmaps of their own, and the blend shader samples both
// pictures by the same texel position, so the two pictures are reduced
// alike, level by level. A level still past the card's side limit is in
// tiles, as the picture is.
#pragma once
#include <memory>
#include <vector>

#include "ofTextureTiles.h"

class ofTextureLevels {
public:
    /// Level k of `source` (0 is `source` itself; levels past 1 x 1 stay
    /// 1 x 1), made on first use and kept; null when `source` holds nothing
    /// or the driver cannot make it.
    ofTextureTiles* level(ofTextureTiles& source, int k);
    /// The levels made so far (0 for none).
    int levelsMade() const { return int(levels.size()); }
    /// Frees every level (when `source` changes).
    void clear() {
        levels.clear();
        rowsDone.clear();
    }

    /// For a picture whose rows come from the top: makes levels 1 to `k` of
    /// `source` (allocated, its rows not yet set) as its rows come, the same
    /// texels as level() makes at once. False (and no levels) when the
    /// driver cannot make them.
    /// Levels of `spare` (a replaced picture's, of the same sizes) are
    /// taken to be drawn over instead of made anew.
    bool beginRows(ofTextureTiles& source, int k, ofTextureLevels* spare = nullptr);
    /// Draws into the levels what rows 0 to `rowsReady` - 1 of the source,
    /// now uploaded, give them; false (and no levels) on a driver failure.
    bool addRows(ofTextureTiles& source, int rowsReady);

    /// Which level to draw a picture from when it is shown at `scale` of
    /// its size: the smallest level still at least as large as the screen
    /// size, so that each screen pixel averages at most 2 x 2 texels.
    static int levelFor(float scale);

private:
    /// A half-size RGBA copy of `from`; null when the driver refuses.
    static std::unique_ptr<ofTextureTiles> halve(ofTextureTiles& from);
    std::vector<std::unique_ptr<ofTextureTiles>> levels;  ///< levels 1, 2, ...
    std::vector<int> rowsDone;  ///< while rows come: rows of each level drawn
};
