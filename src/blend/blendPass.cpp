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

// Either picture in tiles: drawn tile by tile, each base tile with the part
// of the blend that lies over it.
bool inTiles(const ofImage& base, const ofImage& blend) { return base.isTiled() || blend.isTiled(); }

}  // namespace

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y) {
    if (inTiles(base, blend)) {
        drawBlendPassPart(shader, base, blend, params, ofRectangle(x, y, base.getWidth(), base.getHeight()),
                          ofRectangle(0, 0, base.getWidth(), base.getHeight()));
        return;
    }
    beginPass(shader, blend, params);
    base.draw(x, y);
    shader.deactivate();
}

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y,
                   float width, float height) {
    if (inTiles(base, blend)) {
        drawBlendPassPart(shader, base, blend, params, ofRectangle(x, y, width, height),
                          ofRectangle(0, 0, base.getWidth(), base.getHeight()));
        return;
    }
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
    const bool blendLoaded = blend.getWidth() > 0;
    // Both pictures from the same level: the shader reads the blend at the
    // base's texel position.
    for (int level = ofTextureLevels::levelFor(scale); level >= 0; --level) {
        ofTextureTiles* baseLevel = base.getLevel(level);
        if (!baseLevel) {
            if (level == 0) return;  // nothing loaded
            continue;
        }
        ofTextureTiles* blendLevel = blendLoaded ? blend.getLevel(level) : nullptr;
        if (blendLoaded && !blendLevel) continue;
        const float f = std::ldexp(1.0f, -level);
        setUniforms(shader, params);
        if (baseLevel->single() && (!blendLevel || blendLevel->single())) {
            // An unloaded blend is asked for its texture as in the plain pass.
            if (level > 0 && blendLevel) shader.bindTexture("texBlend", blendLevel->first(), 1);
            else shader.bindTexture("texBlend", blend, 1);
            baseLevel->first().drawSubsection(screen.x, screen.y, screen.width, screen.height, source.x * f,
                                              source.y * f, source.width * f, source.height * f);
        } else {
            baseLevel->drawSubsection(screen.x, screen.y, screen.width, screen.height, source.x * f, source.y * f,
                                      source.width * f, source.height * f, [&](ofTextureTile& t) {
                                          ofTexture* part =
                                              blendLoaded ? blend.getPart(level, t.x, t.y, int(t.texture.getWidth()),
                                                                          int(t.texture.getHeight()))
                                                          : nullptr;
                                          if (part) shader.bindTexture("texBlend", *part, 1);
                                          else shader.bindTexture("texBlend", blend, 1);
                                      });
        }
        shader.deactivate();
        return;
    }
}
