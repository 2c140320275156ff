// Drawing state and shapes over the fixed-function pipeline (shapes in the
// flat pass, the same state as text).
#include "ofGraphics.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ofAppRunner.h"
#include "ofFlatPass.h"

namespace {

// The values here are the style in force until a setter changes it; ofPushStyle and ofPopStyle
// copy it whole.
struct Style {
    float color[4] = {1, 1, 1, 1};
    bool fill = true;
    float lineWidth = 1;
    bool blending = false;
};

Style current;
std::vector<Style> styleStack;
// Kept outside Style, so pushing and popping styles leaves the clear colour alone.
float background[3] = {0.5f, 0.5f, 0.5f};

// A clip: the scissor box in OpenGL's terms (rows from the window's bottom),
// or none.
struct Clip {
    bool on = false;
    GLint box[4] = {0, 0, 0, 0};
};
std::vector<Clip> clipStack;
Clip currentClip;

void applyClip(const Clip& clip) {
    if (!clip.on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.box[0], clip.box[1], clip.box[2], clip.box[3]);
}

void applyColor() { glColor4fv(current.color); }

// Brings OpenGL in line with `current` after it was replaced as a whole. The fill flag is not
// sent, since shapes read it when they are drawn.
void applyStyle() {
    applyColor();
    glLineWidth(current.lineWidth);
    if (current.blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

// A shape in the current style, in the flat pass: the alpha test is kept
// unless it would drop what the shape writes (alpha 0 without blending).
void drawShape(GLenum mode, const GLfloat* vertices, int count) {
    // With blending, a fragment of alpha 0 leaves the target unchanged, so the test may drop it;
    // without blending it would still write its colour.
    ofDrawFlat(mode, vertices, nullptr, count, current.blending || current.color[3] > 0.0f);
}

}  // namespace

void ofSetHexColor(int hex) {
    // 0xff8000 splits into 255, 128 and 0.
    ofSetColor((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, 255);
}

void ofSetColor(int r, int g, int b, int a) {
    ofSetColorf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void ofSetColorf(float r, float g, float b, float a) {
    current.color[0] = r;
    current.color[1] = g;
    current.color[2] = b;
    current.color[3] = a;
    applyColor();
}

void ofPushClip(float x, float y, float w, float h) {
    // The clip in force is saved before it is changed. A nested clip replaces the outer one; the
    // two boxes are not intersected.
    clipStack.push_back(currentClip);
    const float windowHeight = static_cast<float>(ofGetHeight());
    currentClip.on = true;
    currentClip.box[0] = static_cast<GLint>(x);
    // OpenGL counts rows from the bottom, so the box starts at the rectangle's lower edge: in a
    // window 600 high, y = 10 and h = 100 give 490.
    currentClip.box[1] = static_cast<GLint>(windowHeight - (y + h));
    // glScissor rejects a negative size and would keep the previous box; a size of 0 lets nothing
    // through.
    currentClip.box[2] = std::max(static_cast<GLint>(w), 0);
    currentClip.box[3] = std::max(static_cast<GLint>(h), 0);
    applyClip(currentClip);
}

void ofPopClip() {
    // A pop without a push is ignored, and the clip in force stays.
    if (clipStack.empty()) return;
    currentClip = clipStack.back();
    clipStack.pop_back();
    applyClip(currentClip);
}

void ofSetLineWidth(float width) {
    current.lineWidth = width;
    glLineWidth(width);
}

// Only the flag changes; the next ofRect or ofEllipse reads it, while ofLine ignores it.
void ofFill() { current.fill = true; }
void ofNoFill() { current.fill = false; }
bool ofGetFill() { return current.fill; }

void ofEnableAlphaBlending() {
    current.blending = true;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ofDisableAlphaBlending() {
    current.blending = false;
    glDisable(GL_BLEND);
}

void ofDisableSmoothing() {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
}

void ofPushStyle() { styleStack.push_back(current); }

void ofPopStyle() {
    if (styleStack.empty()) return;
    current = styleStack.back();
    styleStack.pop_back();
    // Assigning `current` alone would leave OpenGL drawing with the popped colour, line width and
    // blending.
    applyStyle();
}

void ofPushMatrix() {
    // The matrix mode is selected on each call, so a caller that left another matrix selected does
    // no harm here.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void ofPopMatrix() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void ofTranslate(float x, float y, float z) {
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(x, y, z);
}

void ofLine(float x1, float y1, float x2, float y2) {
    const GLfloat points[] = {x1, y1, x2, y2};
    drawShape(GL_LINES, points, 2);
}

void ofRect(float x, float y, float w, float h) {
    const GLfloat corners[] = {x, y, x + w, y, x + w, y + h, x, y + h};
    // The line loop joins the last corner to the first, so four points do for the outline as well.
    drawShape(current.fill ? GL_QUADS : GL_LINE_LOOP, corners, 4);
}

void ofEllipse(float cx, float cy, float w, float h) {
    constexpr int segments = 48;
    std::vector<GLfloat> points;
    points.reserve(segments * 2);
    // Points lie 7.5 degrees apart, starting at the right end. The loop stops before 360 degrees
    // because polygon and line loop both close themselves.
    for (int i = 0; i < segments; ++i) {
        float angle = 2.0f * float(M_PI) * float(i) / segments;
        points.push_back(cx + 0.5f * w * std::cos(angle));
        points.push_back(cy + 0.5f * h * std::sin(angle));
    }
    drawShape(current.fill ? GL_POLYGON : GL_LINE_LOOP, points.data(), segments);
}

// Only stored; the next ofBeginFrame clears with it.
void ofBackground(int r, int g, int b) {
    background[0] = r / 255.0f;
    background[1] = g / 255.0f;
    background[2] = b / 255.0f;
}

void ofBeginFrame(int width, int height) {
    // The scissor test also limits glClear, so the clip goes first, or only the old box would be
    // cleared. Clips left pushed in the last frame are dropped too.
    clipStack.clear();
    currentClip = Clip();
    applyClip(currentClip);
    glViewport(0, 0, width, height);
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is given as height and top as 0, which turns the y axis to run downwards from the top
    // left.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Sends the style as it now stands; it carries over from the frame before, as does the style
    // stack.
    applyStyle();
}
