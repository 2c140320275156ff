// Every mode in its cell, through the one draw pass.
#include "modeSheet.h"

#include <algorithm>

#include "blendModeNames.h"
#include "blendPass.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofTextureLevels.h"

namespace {

// The name's baseline in its band, and its inset from the cell's left edge.
constexpr float labelBaseline = 13, labelInset = 4;

}  // namespace

void drawModeSheet(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                   const modeSheetLayout& sheet, float x, float y) {
    const float w = float(sheet.cellWidth), h = float(sheet.cellHeight);
    const float baseW = base.getWidth(), baseH = base.getHeight();
    // A cell at the base's size or larger is the plain stretched pass: a
    // reduced level would only be the picture itself.
    const bool shrunk = baseW > 0 && baseH > 0 && ofTextureLevels::levelFor(std::min(w / baseW, h / baseH)) > 0;
    for (int mode = 0; mode < sheet.modes && mode < int(blendModeNames.size()); ++mode) {
        const float cx = x + float(sheet.cellX(mode)), cy = y + float(sheet.cellY(mode));
        blendParams cell = params;
        cell.blendMode = mode;
        if (shrunk) drawBlendPassPart(shader, base, blend, cell, ofRectangle(cx, cy, w, h), ofRectangle(0, 0, baseW, baseH));
        else drawBlendPass(shader, base, blend, cell, cx, cy, w, h);
        ofPushStyle();
        ofFill();
        ofSetColor(0, 0, 0, 255);
        ofRect(cx, cy + h, w, float(galleryLabelHeight));
        ofSetColor(255, 255, 255, 255);
        ofDrawBitmapString(blendModeNames[size_t(mode)], cx + labelInset, cy + h + labelBaseline);
        ofPopStyle();
    }
}
