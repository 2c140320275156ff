// Every mode in its cell, through the one draw pass.
#include "modeSheet.h"

#include <algorithm>
#include <vector>

#include "blendModeNames.h"
#include "blendPass.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"

namespace {

// The name's baseline in its band, and its inset from the cell's left edge.
constexpr float labelBaseline = 13, labelInset = 4;

}  // namespace

void drawModeSheet(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                   const modeSheetLayout& sheet, float x, float y) {
    const float w = float(sheet.cellWidth), h = float(sheet.cellHeight);
    const int count = std::min(sheet.modes, int(blendModeNames.size()));
    // All cells in one pass of the blend program, then all names in one of
    // flat drawing: a software driver pays for each change between the two.
    std::vector<blendPassCell> cells;
    ofBitmapText names;
    for (int mode = 0; mode < count; ++mode) {
        const float cx = x + float(sheet.cellX(mode)), cy = y + float(sheet.cellY(mode));
        cells.push_back({ofRectangle(cx, cy, w, h), mode});
        names.add(blendModeNames[size_t(mode)], cx + labelInset, cy + h + labelBaseline);
    }
    drawBlendPassModes(shader, base, blend, params, cells);
    ofPushStyle();
    ofFill();
    ofSetColor(0, 0, 0, 255);
    for (const blendPassCell& cell : cells)
        ofRect(cell.screen.x, cell.screen.y + h, w, float(galleryLabelHeight));
    ofSetColor(255, 255, 255, 255);
    names.draw();
    ofPopStyle();
}
