// The draw pass into the headless framebuffer, one picture or a gallery.
#include "blendRender.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "blendModeNames.h"
#include "modeSheet.h"
#include "ofAppHeadless.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "shaderProgram.h"

namespace {

constexpr int defaultCellWidth = 256;

// The viewer's window background, also behind the gallery's cells.
constexpr int backgroundGrey = 127;

// The framebuffer holds what the shader wrote, alpha included (nothing is
// blended into it); the window shows the colour alone.
void keep(bool keepAlpha, bool blueFirst, renderedPicture& out) { out = ofReadHeadlessPixels(keepAlpha ? 4 : 3, blueFirst); }

}  // namespace

galleryGrid galleryOfAllModes() { return galleryGridFor(int(blendModeNames.size())); }

bool renderBlend(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, bool keepAlpha,
                 bool blueFirst, renderedPicture& out, std::string& error) {
    const int width = int(base.getWidth()), height = int(base.getHeight());
    ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
    if (!ofResizeHeadless(width, height, error)) return false;
    drawBlendPass(shader, base, blend, params, 0, 0);
    keep(keepAlpha, blueFirst, out);
    return true;
}

bool renderGallery(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, int cellWidth,
                   int cellHeight, bool keepAlpha, bool blueFirst, renderedPicture& out, std::string& error) {
    modeSheetLayout sheet = modeSheetWithCellWidth(cellWidth, int(base.getWidth()), int(base.getHeight()));
    sheet.cellHeight = cellHeight;
    ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
    if (!ofResizeHeadless(sheet.width(), sheet.height(), error)) return false;
    drawModeSheet(shader, base, blend, params, sheet, 0, 0);
    keep(keepAlpha, blueFirst, out);
    return true;
}

void galleryCellSize(int requestedWidth, int baseWidth, int baseHeight, int& cellWidth, int& cellHeight) {
    cellWidth = requestedWidth > 0 ? requestedWidth : std::min(defaultCellWidth, baseWidth);
    cellHeight = galleryCellHeight(cellWidth, baseWidth, baseHeight);
}

bool renderRequested(const renderOptions& o, shaderProgram& shader, ofImage& base, ofImage& blend,
                     renderedPicture& out, std::string& error) {
    const bool blueFirst = ofImageFileTypeTakesBlueFirst(o.save.type);
    if (!o.gallery) return renderBlend(shader, base, blend, o.params, o.keepAlpha, blueFirst, out, error);
    int cellWidth, cellHeight;
    galleryCellSize(o.cellWidth, int(base.getWidth()), int(base.getHeight()), cellWidth, cellHeight);
    return renderGallery(shader, base, blend, o.params, cellWidth, cellHeight, o.keepAlpha, blueFirst, out, error);
}
