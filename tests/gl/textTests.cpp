// Bitmap text on screen: lit pixels only inside the glyph cells, in the
// current colour, and nothing drawn for skipped bytes.
#include <gtest/gtest.h>

#include "glTestSupport.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"

namespace {

struct Box {
    int x0, y0, x1, y1;  // inclusive-exclusive
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Draws `text` at (x, y) in pure red on grey and returns the region's pixels.
std::vector<Rgba> drawRed(const std::string& text, float x, float y, int rx, int ry, int rw, int rh, bool blending) {
    beginTestFrame(127);
    if (blending) ofEnableAlphaBlending();
    ofSetColor(255, 0, 0);
    ofDrawBitmapString(text, x, y);
    ofDisableAlphaBlending();
    return readPixels(rx, ry, rw, rh);
}

}  // namespace

class BitmapTextGl : public GlTest {};

TEST_F(BitmapTextGl, LitPixelsStayInsideTheirCellsInTheCurrentColour) {
    // "Hg\nW|" at baseline (100, 200): cells of line 0 span y 189..202, line 1
    // (13 lower) y 202..215; columns 100..107 and 108..115.
    const int rx = 90, ry = 180, rw = 40, rh = 45;
    for (bool blending : {false, true}) {
        auto pixels = drawRed("Hg\nW|", 100, 200, rx, ry, rw, rh, blending);
        const Box cells[] = {{100, 189, 108, 203}, {108, 189, 116, 203}, {100, 202, 108, 216}, {108, 202, 116, 216}};
        int litPerCell[4] = {0, 0, 0, 0};
        const Rgba grey{127, 127, 127, 255}, red{255, 0, 0, 255};
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x) {
                Rgba p = pixels[size_t(y) * rw + x];
                int wx = rx + x, wy = ry + y;
                if (p == grey) continue;
                EXPECT_EQ(p, red) << "pixel (" << wx << ", " << wy << ") blending " << blending;
                bool inside = false;
                for (int c = 0; c < 4; ++c)
                    if (cells[c].contains(wx, wy)) {
                        inside = true;
                        ++litPerCell[c];
                        break;
                    }
                EXPECT_TRUE(inside) << "lit pixel outside every cell at (" << wx << ", " << wy << ")";
            }
        for (int c = 0; c < 4; ++c) EXPECT_GT(litPerCell[c], 5) << "glyph " << c << " drew almost nothing";
    }
}

TEST_F(BitmapTextGl, DescendersReachBelowTheBaselineAndCapitalsSitOnIt) {
    // 'g' has pixels below the baseline row, 'H' none below it.
    auto pixels = drawRed("Hg", 100, 200, 100, 189, 16, 14, false);
    auto litRow = [&](int col0, int row) {
        for (int x = col0; x < col0 + 8; ++x)
            if (pixels[size_t(row) * 16 + x].r == 255 && pixels[size_t(row) * 16 + x].g == 0) return true;
        return false;
    };
    // Rows 0..13 of the cell are window rows 189..202; the baseline is between 199 and 200.
    bool hBelow = litRow(0, 12) || litRow(0, 13), gBelow = litRow(8, 12) || litRow(8, 11);
    EXPECT_FALSE(hBelow);
    EXPECT_TRUE(gBelow);
    EXPECT_TRUE(litRow(0, 5));
    saveFrame("/tmp/quorvane-text.png");
}

TEST_F(BitmapTextGl, SkippedBytesDrawNothingAndDoNotAdvance) {
    auto withTab = drawRed("a\tb", 300, 300, 300, 285, 24, 20, false);
    auto plain = drawRed("ab", 300, 300, 300, 285, 24, 20, false);
    EXPECT_EQ(withTab, plain);
}
