// Drawing a blend in bands: the output is drawn a band of rows at a time
// (and, for a picture wider than the card takes, a tile of columns at a
// time) into a small framebuffer, from tiles of both pictures uploaded for
// that band, and each band is read back and handed to the writer while the
// next one draws. A picture past the card's side limit goes through the
// same way, and no texture or framebuffer is ever the size of the picture.
//
// Every tile is drawn as a picture of its own at its own size, through the
// blend shader, exactly as a whole picture is: the blend tile holds what
// the shader reads of the blend at those texels (its edge repeated beyond
// it), so the bands join without a seam and the result is byte for byte
// the whole picture's.
#pragma once
#include <string>

#include "blendControls.h"
#include "ofPixelRows.h"

class bandWriter;
class shaderProgram;

/// Rows of a band: small enough that its copies, tiles and read-back stay a
/// few megabytes and that little is left to draw once the decodes end (the
/// last band waits for them), large enough that drawing it costs the card
/// little more than its pixels.
constexpr int defaultBandHeight = 128;

/// One input picture as the bands ask for it.
class renderInput {
public:
    virtual ~renderInput() = default;
    /// Its rows once rows 0 to endRow - 1 (or all, for a shorter picture)
    /// can be read; false when the picture failed. May be called from a
    /// thread other than the GL thread.
    virtual bool read(int endRow, ofPixelRows& rows) = 0;
    /// No row above `rowsPassed` will be read again (but its last row, which
    /// the bands below it sample).
    virtual void doneReading(int rowsPassed) { (void)rowsPassed; }
};

/// A picture held whole.
class wholeInput : public renderInput {
public:
    explicit wholeInput(const ofPixelRows& rows) : rows(rows) {}
    bool read(int, ofPixelRows& out) override {
        out = rows;
        return rows.top != nullptr;
    }

private:
    ofPixelRows rows;
};

/// The band tiles of a render: bands of `bandHeight` rows, tiles of at
/// most `tileWidth` columns (0: the card's side limit).
struct bandLayout {
    int bandHeight = defaultBandHeight;
    int tileWidth = 0;
};

/// Draws `base` (width x height) blended with `blend` at `params`, band by
/// band from the top, handing each band's rows (RGBA, red first, the shader's
/// alpha) to `out`. False, with the reason in `error`, when an input fails
/// (`error` then empty: its own reason is the input's), the card refuses
/// a tile, or the writer fails.
bool renderBands(shaderProgram& shader, renderInput& base, int width, int height, renderInput& blend,
                 const blendParams& params, const bandLayout& layout, bandWriter& out, std::string& error);
