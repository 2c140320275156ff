// The blend or the gallery of one base, drawn and written.
#include "blendRender.h"

#include <algorithm>
#include <cmath>

#include "bandWriter.h"
#include "blendModeNames.h"
#include "modeSheet.h"
#include "ofAppHeadless.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "shaderProgram.h"

namespace {

// The most a gallery cell measures across when no width is requested; a narrower base keeps its
// own width instead of being enlarged.
constexpr int defaultCellWidth = 256;

// The viewer's window background, also behind the gallery's cells.
constexpr int backgroundGrey = 127;

// The file holds the colour the window shows, or with it the alpha the
// shader wrote (nothing is blended into the framebuffer).
int channelsKept(const renderOptions& o) { return o.keepAlpha ? 4 : 3; }

renderOutcome finishWriting(bandWriter& writer, bool drawn, const std::string& drawError, std::string& error) {
    std::string writeError;
    const bool written = writer.finish(drawn, writeError);
    if (written) return renderOutcome::written;
    if (!drawn && drawError.empty()) return renderOutcome::inputFailed;
    if (!drawn && drawError != bandWriterFailed) {
        error = drawError;
        return renderOutcome::drawFailed;
    }
    error = writeError;
    return renderOutcome::writeFailed;
}

// Every mode as the viewer's sheet draws it, from the framebuffer's corner.
void drawGallery(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, int cellWidth,
                 int cellHeight) {
    modeSheetLayout sheet = modeSheetWithCellWidth(cellWidth, int(base.getWidth()), int(base.getHeight()));
    sheet.cellHeight = cellHeight;
    drawModeSheet(shader, base, blend, params, sheet, 0, 0);
}

}  // namespace

galleryGrid galleryOfAllModes() { return galleryGridFor(int(blendModeNames.size())); }

void galleryCellSize(int requestedWidth, int baseWidth, int baseHeight, int& cellWidth, int& cellHeight) {
    cellWidth = requestedWidth > 0 ? requestedWidth : std::min(defaultCellWidth, baseWidth);
    cellHeight = galleryCellHeight(cellWidth, baseWidth, baseHeight);
}

renderOutcome writeBlend(const renderOptions& o, shaderProgram& shader, renderInput& base, int width, int height,
                         renderInput& blend, const bandLayout& layout, const std::string& path, std::string& error) {
    bandWriter writer(path, width, height, channelsKept(o), o.save, std::max(1, layout.bandHeight));
    std::string drawError;
    const bool drawn = renderBands(shader, base, width, height, blend, o.params, layout, writer, drawError);
    return finishWriting(writer, drawn, drawError, error);
}

renderOutcome writeGallery(const renderOptions& o, shaderProgram& shader, ofImage& base, ofImage& blend,
                           const std::string& path, std::string& error) {
    int cellWidth, cellHeight;
    galleryCellSize(o.cellWidth, int(base.getWidth()), int(base.getHeight()), cellWidth, cellHeight);
    const galleryGrid grid = galleryOfAllModes();
    const int width = cellWidth * grid.columns, height = (cellHeight + galleryLabelHeight) * grid.rows;
    // One band: the cells are scaled from whole pictures.
    bandWriter writer(path, width, height, channelsKept(o), o.save, height);
    ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
    std::string drawError;
    bool drawn = ofBeginHeadlessBand(width, height, drawError);
    if (drawn) {
        drawGallery(shader, base, blend, o.params, cellWidth, cellHeight);
        uint8_t* buffer = writer.nextBuffer();
        ofReadHeadlessBand(buffer, width);
        if (!writer.hand(readBackRows(buffer, width, height))) {
            drawn = false;
            drawError = bandWriterFailed;
        }
    }
    return finishWriting(writer, drawn, drawError, error);
}
