// The band loop on the GL thread: tiles uploaded, drawn, read back.
#include "tiledRender.h"

#include <algorithm>

#include "bandWriter.h"
#include "blendPass.h"
#include "ofAppHeadless.h"
#include "ofGraphics.h"
#include "ofTexture.h"

namespace {

// The viewer's window background; every pixel of a band is drawn over it.
constexpr int backgroundGrey = 127;

// Columns or rows [first, end) of a picture `size` long, as the shader reads
// them at those texels: where they begin past its edge, its last one alone
// (clamping repeats it beyond the tile as beyond the picture).
void clampedSpan(int first, int end, int size, int& from, int& to) {
    from = std::min(first, size - 1);
    to = std::max(from + 1, std::min(end, size));
}

// A texture kept from band to band while the tiles keep their size.
struct tileTexture {
    ofTexture texture;
    int width = 0, height = 0, channels = 0;

    // The part of `rows` from (x, y), w x h, uploaded as a texture of its own.
    bool upload(const ofPixelRows& rows, int x, int y, int w, int h) {
        ofPixelRows part = rows;
        part.top = rows.top + long(y) * rows.stride + long(x) * rows.channels;
        part.width = w;
        part.height = h;
        if (w != width || h != height || rows.channels != channels) {
            width = height = channels = 0;
            if (!texture.allocate(w, h, rows.channels)) return false;
            width = w;
            height = h;
            channels = rows.channels;
        }
        return texture.loadRows(part);
    }
};

}  // namespace

bool renderBands(shaderProgram& shader, renderInput& base, int width, int height, renderInput& blend,
                 const blendParams& params, const bandLayout& layout, bandWriter& out, std::string& error) {
    const int tileWidth = layout.tileWidth > 0 ? layout.tileWidth : ofTexture::maxTextureSize();
    const int bandHeight = std::max(1, layout.bandHeight);
    tileTexture baseTile, blendTile;
    ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
    for (int y = 0; y < height; y += bandHeight) {
        const int rows = std::min(bandHeight, height - y);
        ofPixelRows baseRows, blendRows;
        if (!base.read(y + rows, baseRows) || !blend.read(y + rows, blendRows)) {
            error.clear();
            return false;
        }
        uint8_t* buffer = out.nextBuffer();
        bool drawn = true;
        for (int x = 0; x < width && drawn; x += tileWidth) {
            const int columns = std::min(tileWidth, width - x);
            int bx0, bx1, by0, by1;
            clampedSpan(x, x + columns, blendRows.width, bx0, bx1);
            clampedSpan(y, y + rows, blendRows.height, by0, by1);
            drawn = baseTile.upload(baseRows, x, y, columns, rows) &&
                    blendTile.upload(blendRows, bx0, by0, bx1 - bx0, by1 - by0) &&
                    ofBeginHeadlessBand(columns, rows, error);
            if (drawn) {
                drawBlendPassTile(shader, baseTile.texture, blendTile.texture, params);
                ofReadHeadlessBand(buffer + size_t(x) * 4, width);
            }
        }
        base.doneReading();
        blend.doneReading();
        if (!drawn) {
            if (error.empty()) error = "the graphics card could not take a tile of " + std::to_string(tileWidth) + " x " +
                                       std::to_string(rows) + " pixels";
            return false;
        }
        if (!out.hand(readBackRows(buffer, width, rows))) {
            error = bandWriterFailed;
            return false;
        }
    }
    return true;
}
