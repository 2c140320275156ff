// The checkerboard: a light fill, then every other square dark.
#include "checkerboard.h"

#include <cmath>

#include "ofGraphics.h"

namespace {

constexpr float square = 16;
constexpr int light = 204, dark = 153;

}  // namespace

void drawCheckerboard(const ofRectangle& rect) {
    if (!(rect.width > 0) || !(rect.height > 0)) return;
    ofPushStyle();
    ofPushClip(rect.x, rect.y, rect.width, rect.height);
    ofFill();
    ofSetColor(light, light, light, 255);
    ofRect(rect.x, rect.y, rect.width, rect.height);
    ofSetColor(dark, dark, dark, 255);
    const int firstColumn = int(std::floor(rect.x / square)), firstRow = int(std::floor(rect.y / square));
    const int lastColumn = int(std::ceil((rect.x + rect.width) / square));
    const int lastRow = int(std::ceil((rect.y + rect.height) / square));
    for (int row = firstRow; row < lastRow; ++row)
        for (int column = firstColumn + ((firstColumn + row) & 1); column < lastColumn; column += 2)
            ofRect(float(column) * square, float(row) * square, square, square);
    ofPopClip();
    ofPopStyle();
}
