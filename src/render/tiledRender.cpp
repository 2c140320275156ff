// The band loop on the GL thread: tiles uploaded, drawn, read back.
#include "tiledRender.h"

#include <algorithm>

#include "bandStager.h"
#include "bandWriter.h"
#include "blendPass.h"
#include "ofAppHeadless.h"
#include "ofGraphics.h"
#include "ofTexture.h"

namespace {

// The viewer's window background; every pixel of a band is drawn over it.
constexpr int backgroundGrey = 127;

// A texture kept from band to band while the tiles keep their size.
struct tileTexture {
    ofTexture texture;
    int width = 0, height = 0, channels = 0;

    // The part of `rows` from column x, w x all its rows, uploaded as a
    // texture of its own.
    bool upload(const ofPixelRows& rows, int x, int w) {
        const ofPixelRows part = rows.part(x, 0, w, rows.height);
        if (w != width || rows.height != height || rows.channels != channels) {
            width = height = channels = 0;
            if (!texture.allocate(w, rows.height, rows.channels)) return false;
            width = w;
            height = rows.height;
            channels = rows.channels;
        }
        return texture.loadRows(part);
    }
};

}  // namespace

bool renderBands(shaderProgram& shader, renderInput& base, int width, int height, renderInput& blend,
                 const blendParams& params, const bandLayout& layout, bandWriter& out, std::string& error) {
    const int tileWidth = layout.tileWidth > 0 ? layout.tileWidth : ofTexture::maxTextureSize();
    tileTexture baseTile, blendTile;
    ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
    bandStager stager(base, width, height, blend, layout.bandHeight);
    while (const stagedBand* band = stager.next()) {
        const int rows = band->rows;
        uint8_t* buffer = out.nextBuffer();
        bool drawn = true;
        for (int x = 0; x < width && drawn; x += tileWidth) {
            const int columns = std::min(tileWidth, width - x);
            int bx0, bx1;
            clampedSpan(x, x + columns, band->blendWidth, bx0, bx1);
            drawn = baseTile.upload(band->base, x, columns) && blendTile.upload(band->blend, bx0, bx1 - bx0) &&
                    ofBeginHeadlessBand(columns, rows, error);
            if (drawn) {
                drawBlendPassTile(shader, baseTile.texture, blendTile.texture, params);
                ofReadHeadlessBand(buffer + size_t(x) * 4, width);
            }
        }
        stager.done();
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
    if (stager.failed()) {
        error.clear();
        return false;
    }
    return true;
}
