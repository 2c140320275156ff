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

namespace {

// The deepest level both pictures have, at most the one for `scale`, with
// the program made current, its uniforms set and the blend's level bound:
// the base's level (null when nothing is loaded) and its number.
ofTexture* beginLevelPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float scale,
                          int& level) {
    // Both pictures from the same level: the shader reads the blend at the
    // base's texel position.
    for (level = ofTextureLevels::levelFor(scale); level >= 0; --level) {
        ofTexture* baseLevel = base.getReducedTexture(level);
        if (!baseLevel) {
            if (level == 0) return nullptr;  // nothing loaded
            continue;
        }
        ofTexture* blendLevel = level > 0 ? blend.getReducedTexture(level) : nullptr;
        if (level > 0 && blend.getWidth() > 0 && !blendLevel) continue;
        setUniforms(shader, params);
        // An unloaded blend is asked for its texture as in the plain pass.
        if (blendLevel) shader.bindTexture("texBlend", *blendLevel, 1);
        else shader.bindTexture("texBlend", blend, 1);
        return baseLevel;
    }
    return nullptr;
}

}  // namespace

void drawBlendPassPart(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                       const ofRectangle& screen, const ofRectangle& source) {
    if (!(source.width > 0) || !(source.height > 0)) return;
    const float scale = std::min(screen.width / source.width, screen.height / source.height);
    int level = 0;
    ofTexture* baseLevel = beginLevelPass(shader, base, blend, params, scale, level);
    if (!baseLevel) return;
    const float f = std::ldexp(1.0f, -level);
    baseLevel->drawSubsection(screen.x, screen.y, screen.width, screen.height, source.x * f, source.y * f,
                              source.width * f, source.height * f);
    shader.deactivate();
}

void drawBlendPassModes(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                        const std::vector<blendPassCell>& cells) {
    const float width = base.getWidth(), height = base.getHeight();
    if (cells.empty() || !(width > 0) || !(height > 0)) return;
    const ofRectangle& first = cells.front().screen;
    const float scale = std::min(first.width / width, first.height / height);
    if (ofTextureLevels::levelFor(scale) == 0) {
        // At the base's size or larger: the plain pass, stretched.
        beginPass(shader, blend, params);
        for (const blendPassCell& cell : cells) {
            shader.setInt("blendmode", cell.mode);
            base.draw(cell.screen.x, cell.screen.y, cell.screen.width, cell.screen.height);
        }
        shader.deactivate();
        return;
    }
    int level = 0;
    ofTexture* baseLevel = beginLevelPass(shader, base, blend, params, scale, level);
    if (!baseLevel) return;
    const float f = std::ldexp(1.0f, -level);
    for (const blendPassCell& cell : cells) {
        shader.setInt("blendmode", cell.mode);
        baseLevel->drawSubsection(cell.screen.x, cell.screen.y, cell.screen.width, cell.screen.height, 0, 0,
                                  width * f, height * f);
    }
    shader.deactivate();
}
