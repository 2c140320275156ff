// Shapes share the text's pipeline state (the font atlas bound, alpha test),
// so that a software driver builds one set of code for both. What a shape
// puts on screen must be exactly what a plain untextured draw puts there, in
// every style, and the pass must leave no texture or test switched on.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "glTestSupport.h"
#include "ofGraphics.h"

namespace {

enum class Shape { filledRect, outlinedRect, line, filledEllipse };

// When blending is off, the colour is written whatever its alpha, so an alpha of 0 shows only if
// nothing discards the fragments first. With blending on, alpha 0 must leave the background as it
// was.
struct Case {
    const char* name;
    Shape shape;
    bool blending;
    int alpha;
};

const Case cases[] = {
    {"opaque fill", Shape::filledRect, false, 255},
    {"blended half-transparent fill", Shape::filledRect, true, 128},
    {"blended fill of alpha 0 (leaves the background)", Shape::filledRect, true, 0},
    {"unblended fill of alpha 0 (writes its colour)", Shape::filledRect, false, 0},
    {"unblended half-transparent fill", Shape::filledRect, false, 100},
    {"blended outline", Shape::outlinedRect, true, 200},
    {"unblended outline of alpha 0", Shape::outlinedRect, false, 0},
    {"blended line", Shape::line, true, 77},
    {"blended ellipse", Shape::filledEllipse, true, 160},
};

// The shape spans x 101 to 161 and y 51 to 91. The test reads x 90 to 180 and y 40 to 110, so a
// stray pixel on either side of the shape is compared too.
const float rectX = 101, rectY = 51, rectW = 60, rectH = 40;

void drawWithTheFramework(const Case& c) {
    ofSetLineWidth(2);
    if (c.blending) ofEnableAlphaBlending();
    ofSetColor(200, 40, 90, c.alpha);
    switch (c.shape) {
        case Shape::filledRect: ofFill(); ofRect(rectX, rectY, rectW, rectH); break;
        case Shape::outlinedRect: ofNoFill(); ofRect(rectX, rectY, rectW, rectH); break;
        case Shape::line: ofLine(rectX, rectY, rectX + rectW, rectY + rectH); break;
        case Shape::filledEllipse: ofFill(); ofEllipse(rectX + 30, rectY + 20, rectW, rectH); break;
    }
    // Fill and blending are put back here so that the next case starts from the same state,
    // whichever style this one used.
    ofFill();
    ofDisableAlphaBlending();
}

// The same shape as plain fixed-function geometry with no texture at all.
void drawUntextured(const Case& c) {
    glLineWidth(2);
    if (c.blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(200 / 255.0f, 40 / 255.0f, 90 / 255.0f, c.alpha / 255.0f);
    std::vector<GLfloat> points;
    GLenum mode = GL_QUADS;
    switch (c.shape) {
        case Shape::filledRect:
        case Shape::outlinedRect:
            points = {rectX, rectY, rectX + rectW, rectY, rectX + rectW, rectY + rectH, rectX, rectY + rectH};
            // One list of four corners in order round the rectangle serves both styles: as a quad
            // it is filled, as a closed line loop it is the outline.
            mode = c.shape == Shape::filledRect ? GL_QUADS : GL_LINE_LOOP;
            break;
        case Shape::line:
            points = {rectX, rectY, rectX + rectW, rectY + rectH};
            mode = GL_LINES;
            break;
        case Shape::filledEllipse:
            // The comparison allows no tolerance, so the corners matter: i = 0 gives (161, 71) and
            // i = 12 gives (131, 91) around the centre (131, 71).
            for (int i = 0; i < 48; ++i) {
                float angle = 2.0f * float(M_PI) * float(i) / 48;
                points.push_back(rectX + 30 + 0.5f * rectW * std::cos(angle));
                points.push_back(rectY + 20 + 0.5f * rectH * std::sin(angle));
            }
            mode = GL_POLYGON;
            break;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    // The array is tightly packed and stays in the vector's memory, so `points` has to live until
    // the draw call has read it. Two floats make one vertex: 8 floats are 4 corners, the ellipse's
    // 96 are 48.
    glVertexPointer(2, GL_FLOAT, 0, points.data());
    glDrawArrays(mode, 0, GLsizei(points.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_BLEND);
}

}  // namespace

class FlatPassGl : public GlTest {};

TEST_F(FlatPassGl, ShapesGiveExactlyThePixelsOfAnUntexturedDraw) {
    for (const Case& c : cases) {
        beginTestFrame(127);
        drawUntextured(c);
        const std::vector<Rgba> expected = readPixels(90, 40, 90, 70);
        beginTestFrame(127);
        drawWithTheFramework(c);
        const std::vector<Rgba> drawn = readPixels(90, 40, 90, 70);
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] == expected[i] ? 0 : 1;
        EXPECT_EQ(differing, 0u) << c.name;
        bool drewSomething = false;
        for (const Rgba& p : expected) drewSomething |= !(p == Rgba{127, 127, 127, 255});
        // Two empty frames would also be equal, so the reference itself must differ from the
        // background, except in the blended case of alpha 0.
        EXPECT_EQ(drewSomething, !(c.blending && c.alpha == 0)) << c.name << ": the case shows nothing";
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << c.name;
    }
}
