// The viewer's draw pass through the blend shader.
#include "blendPass.h"

#include "ofGraphics.h"
#include "ofImage.h"
#include "shaderProgram.h"

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y) {
    ofSetColor(255, 255, 255, 255);
    shader.activate();
    shader.setFloat("contrast", params.contrast);
    shader.setFloat("brightness", params.brightness);
    shader.setFloat("blendmix", params.blendMix);
    shader.setInt("blendmode", params.blendMode);
    shader.bindTexture("texBlend", blend, 1);
    base.draw(x, y);
    shader.deactivate();
}
