// The viewer's draw pass through the blend shader.
#include "blendPass.h"

#include <cmath>

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofTextureLevels.h"
#include "shaderProgram.h"

namespace {

void setUniforms(shaderProgram& shader, const blendParams& params) {
    ofSetColor(255, 255, 255, 255);
    shader.activate();
    for (const blendControl& row : blendControls) {
        if (row.number) shader.setFloat(row.uniform, params.*row.number);
        else shader.setInt(row.uniform, params.*row.choice);
    }
}

void beginPass(shaderProgram& shader, ofImage& blend, const blendParams& params) {
    setUniforms(shader, params);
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

void drawBlendPassTile(shaderProgram& shader, ofTexture& base, const ofTexture& blend, const blendParams& params) {
    setUniforms(shader, params);
    shader.bindTexture("texBlend", blend, 1);
    base.draw(0, 0);
    shader.deactivate();
}

void drawBlendPassPart(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                       const ofRectangle& screen, const ofRectangle& source) {
    if (!(source.width > 0) || !(source.height > 0)) return;
    const float scale = std::min(screen.width / source.width, screen.height / source.height);
    // Both pictures from the same level: the shader reads the blend at the
    // base's texel position.
    for (int level = ofTextureLevels::levelFor(scale); level >= 0; --level) {
        ofTexture* baseLevel = base.getReducedTexture(level);
        if (!baseLevel) {
            if (level == 0) return;  // nothing loaded
            continue;
        }
        ofTexture* blendLevel = level > 0 ? blend.getReducedTexture(level) : nullptr;
        if (level > 0 && blend.getWidth() > 0 && !blendLevel) continue;
        setUniforms(shader, params);
        // An unloaded blend is asked for its texture as in the plain pass.
        if (blendLevel) shader.bindTexture("texBlend", *blendLevel, 1);
        else shader.bindTexture("texBlend", blend, 1);
        const float f = std::ldexp(1.0f, -level);
        baseLevel->drawSubsection(screen.x, screen.y, screen.width, screen.height, source.x * f, source.y * f,
                                  source.width * f, source.height * f);
        shader.deactivate();
        return;
    }
}
