// The picture area beside the panel.
#include "pictureArea.h"

#include <algorithm>

namespace {

/// Between the panel's edge and the picture: the panel at x 10, 570 wide,
/// and the picture at x 650.
constexpr float panelGap = 70;
/// Above the picture while the panel is open, level with the panel's top.
constexpr float topMargin = 10;

}  // namespace

ofRectangle pictureAreaBeside(const ofRectangle& panelBox, bool panelOpen, float windowWidth, float windowHeight) {
    ofRectangle area(0, 0, std::max(1.0f, windowWidth), std::max(1.0f, windowHeight));
    if (!panelOpen) return area;
    const float rightX = panelBox.x + panelBox.width + panelGap;
    const float rightWidth = windowWidth - rightX, leftWidth = panelBox.x - panelGap;
    area.y = topMargin;
    area.height = std::max(1.0f, windowHeight - topMargin);
    if (rightWidth >= leftWidth) {
        area.x = rightX;
        area.width = std::max(1.0f, rightWidth);
    } else {
        area.width = std::max(1.0f, leftWidth);
    }
    return area;
}
