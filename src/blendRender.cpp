// The draw pass into the headless framebuffer, one picture or a gallery.
#include "blendRender.h"

#include <GL/glew.h>

#include "blendModeNames.h"
#include "ofAppHeadless.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "shaderProgram.h"

namespace {

// The viewer's window background, also behind the gallery's cells.
constexpr int backgroundGrey = 127;

// Copies three of every four bytes, dropping the alpha: pixel 2 is read from bytes 8 to 10 and
// written to bytes 6 to 8. `rgba` must hold at least width * height * 4 bytes, which is not
// checked here.
void keepRgb(const std::vector<uint8_t>& rgba, int width, int height, renderedPicture& out) {
    out.width = width;
    out.height = height;
    // Each side is widened before multiplying, so a large picture's byte count does not overflow
    // int.
    out.rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        out.rgb[i * 3] = rgba[i * 4];
        out.rgb[i * 3 + 1] = rgba[i * 4 + 1];
        out.rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
}

}  // namespace

bool renderBlend(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                 renderedPicture& out, std::string& error) {
    const int width = int(base.getWidth()), height = int(base.getHeight());
    ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
    // The surface must have its new size before anything is drawn; on failure `out` is left as it
    // was.
    if (!ofResizeHeadless(width, height, error)) return false;
    drawBlendPass(shader, base, blend, params, 0, 0);
    keepRgb(ofReadHeadlessPixels(), width, height, out);
    return true;
}

bool renderGallery(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, int cellWidth,
                   int cellHeight, renderedPicture& out, std::string& error) {
    // A row is a cell plus its name band: cells of 160 x 120 give a pitch of 138 and a surface of
    // 800 x 690.
    const int pitchY = cellHeight + galleryLabelHeight;
    const int width = cellWidth * galleryColumns, height = pitchY * galleryRows;
    ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
    if (!ofResizeHeadless(width, height, error)) return false;
    // Stops at whichever runs out first, the names or the grid's cells, so neither is overrun.
    for (int mode = 0; mode < int(blendModeNames.size()) && mode < galleryColumns * galleryRows; ++mode) {
        // Mode 7 falls in column 2 of row 1, which for cells of 160 x 120 is x = 320, y = 138.
        const float x = float((mode % galleryColumns) * cellWidth), y = float((mode / galleryColumns) * pitchY);
        blendParams cell = params;
        cell.blendMode = mode;
        drawBlendPass(shader, base, blend, cell, x, y, float(cellWidth), float(cellHeight));
        // The push and pop keep the label's fill and colours from outliving this cell.
        ofPushStyle();
        ofFill();
        ofSetColor(0, 0, 0, 255);
        ofRect(x, y + float(cellHeight), float(cellWidth), float(galleryLabelHeight));
        ofSetColor(255, 255, 255, 255);
        ofDrawBitmapString(blendModeNames[size_t(mode)], x + 4, y + float(cellHeight) + 13);
        ofPopStyle();
    }
    keepRgb(ofReadHeadlessPixels(), width, height, out);
    return true;
}
