// The viewer's draw pass through the blend shader.
#include "blendPass.h"

#include "ofGraphics.h"
#include "ofImage.h"
#include "shaderProgram.h"

namespace {

void beginPass(shaderProgram& shader, ofImage& blend, const blendParams& params) {
    ofSetColor(255, 255, 255, 255);
    // OpenGL sets uniforms on the current program, so activation has to come before the setters
    // below.
    shader.activate();
    shader.setFloat("contrast", params.contrast);
    shader.setFloat("brightness", params.brightness);
    shader.setFloat("blendmix", params.blendMix);
    shader.setInt("blendmode", params.blendMode);
    // The blend picture goes to unit 1, and unit 0 is selected again afterwards, so the base drawn
    // next does not displace it.
    shader.bindTexture("texBlend", blend, 1);
}

}  // namespace

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y) {
    beginPass(shader, blend, params);
    base.draw(x, y);
    // Ending the pass here keeps whatever is drawn next, such as the gallery's labels, out of the
    // blend shader.
    shader.deactivate();
}

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y,
                   float width, float height) {
    beginPass(shader, blend, params);
    base.draw(x, y, width, height);
    shader.deactivate();
}
