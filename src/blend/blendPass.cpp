// The viewer's draw pass through the blend shader.
#include "blendPass.h"

#include "ofGraphics.h"
#include "ofImage.h"
#include "shaderProgram.h"

namespace {

void beginPass(shaderProgram& shader, ofImage& blend, const blendParams& params) {
    ofSetColor(255, 255, 255, 255);
    shader.activate();
    for (const blendControl& row : blendControls) {
        if (row.number) shader.setFloat(row.uniform, params.*row.number);
        else shader.setInt(row.uniform, params.*row.choice);
    }
    shader.bindTexture("texBlend", blend, 1);
}

}  // namespace

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y) {
    beginPass(shader, blend, params);
    base.draw(x, y);
    shader.deactivate();
}

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y,
                   float width, float height) {
    beginPass(shader, blend, params);
    base.draw(x, y, width, height);
    shader.deactivate();
}
