// Reduced levels drawn into textures of their own through a framebuffer
// object: the level above drawn plainly (no program, no blending) at half its
// size, so that linear filtering at the centre of each new texel averages the
// 2 x 2 texels under it.
#include "ofTextureLevels.h"

#include <algorithm>
#include <cmath>

namespace {

// Far enough for any texture the driver takes (2^15 a side and more).
constexpr int deepestLevel = 16;

}  // namespace

int ofTextureLevels::levelFor(float scale) {
    if (!(scale < 1.0f) || !(scale > 0.0f)) return 0;
    // A hair of slack so that exactly 1/2, 1/4 ... take the level they name.
    return std::min(deepestLevel, int(std::floor(std::log2(1.0f / scale) + 1e-4f)));
}

ofTextureTiles* ofTextureLevels::level(ofTextureTiles& source, int k) {
    if (!source.bAllocated()) return nullptr;
    ofTextureTiles* deepest = &source;
    for (int made = 0; made < std::min(k, deepestLevel); ++made) {
        if (made < int(levels.size())) {
            deepest = levels[size_t(made)].get();
            continue;
        }
        std::unique_ptr<ofTextureTiles> next = halve(*deepest);
        if (!next) return nullptr;
        levels.push_back(std::move(next));
        deepest = levels.back().get();
    }
    return deepest;
}

std::unique_ptr<ofTextureTiles> ofTextureLevels::halve(ofTextureTiles& from) {
    const int w = std::max(1, int(from.getWidth()) / 2), h = std::max(1, int(from.getHeight()) / 2);
    auto next = std::make_unique<ofTextureTiles>();
    if (!next->allocate(w, h, 4)) return nullptr;
    // Each texel of a tile from the 2 x 2 texels under it in the level above.
    for (size_t i = 0; i < next->count(); ++i) {
        ofTextureTile& t = next->tile(i);
        if (!ofTextureTiles::drawInto(t.texture, from, float(2 * t.x), float(2 * t.y), 2 * t.texture.getWidth(),
                                      2 * t.texture.getHeight()))
            return nullptr;
    }
    return next;
}

bool ofTextureLevels::beginRows(ofTextureTiles& source, int k, ofTextureLevels* spare) {
    clear();
    // Rows of a level read exactly the two rows above them only where
    // texels are addressed as they are stored (rectangle textures).
    if (!source.bAllocated() || k <= 0 || !ofTexture::usingRectangleTextures()) return false;
    int w = int(source.getWidth()), h = int(source.getHeight());
    for (int made = 0; made < std::min(k, deepestLevel); ++made) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        std::unique_ptr<ofTextureTiles> next;
        const size_t at = size_t(made);
        if (spare && at < spare->levels.size() && spare->levels[at] && int(spare->levels[at]->getWidth()) == w &&
            int(spare->levels[at]->getHeight()) == h)
            next = std::move(spare->levels[at]);  // drawn over row by row, every row
        else
            next = std::make_unique<ofTextureTiles>();
        if (!next->bAllocated() && !next->allocate(w, h, 4)) {
            clear();
            return false;
        }
        levels.push_back(std::move(next));
        rowsDone.push_back(0);
    }
    return true;
}

bool ofTextureLevels::addRows(ofTextureTiles& source, int rowsReady) {
    ofTextureTiles* from = &source;
    int fromReady = rowsReady;
    for (size_t i = 0; i < rowsDone.size(); ++i) {
        ofTextureTiles& level = *levels[i];
        const int h = int(level.getHeight());
        // Row r from rows 2r and 2r + 1 above; the last from what is left.
        const int ready = fromReady >= int(from->getHeight()) ? h : std::min(h, fromReady / 2);
        if (ready > rowsDone[i]) {
            for (size_t t = 0; t < level.count(); ++t) {
                ofTextureTile& tile = level.tile(t);
                const int th = int(tile.texture.getHeight());
                const int first = std::max(rowsDone[i], tile.y) - tile.y, end = std::min(ready, tile.y + th) - tile.y;
                if (first >= end) continue;
                if (!ofTextureTiles::drawInto(tile.texture, *from, float(2 * tile.x), float(2 * tile.y),
                                              2 * tile.texture.getWidth(), 2 * float(th), first, end)) {
                    clear();
                    return false;
                }
            }
            rowsDone[i] = ready;
        }
        from = &level;
        fromReady = rowsDone[i];
    }
    return true;
}
