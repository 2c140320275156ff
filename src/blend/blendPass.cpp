// The viewer's draw pass through the blend shader.
#include "blendPass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofTextureLevels.h"
#include "shaderProgram.h"

namespace {

// Leaves the program current, because glUniform calls act on the current program; the caller must
// deactivate it after drawing.
void setUniforms(shaderProgram& shader, const blendParams& params) {
    ofSetColor(255, 255, 255, 255);
    shader.activate();
    for (const blendControl& row : blendControls) {
        if (row.number) shader.setFloat(row.uniform, params.*row.number);
        else shader.setInt(row.uniform, params.*row.choice);
    }
}

// The texture is bound after setUniforms, since bindTexture also sets the sampler uniform and
// needs the program current.
void beginPass(shaderProgram& shader, ofImage& blend, const blendParams& params) {
    setUniforms(shader, params);
    shader.bindTexture("texBlend", blend, 1);
}

// Levels in the order they are tried, made in place without an allocation:
// they are asked for every frame drawn (levels go no deeper than 16).
struct levelOrder {
    int levels[40];
    int count = 0;
    const int* begin() const { return levels; }
    const int* end() const { return levels + count; }
};

// The levels to draw a picture shown at `scale` from, best first: the one
// for that scale, then each finer one, then the coarser ones a first look
// at a picture still decoding may be (one shown at a fraction of its size,
// at most an eighth, has no finer level).
levelOrder levelsToTry(float scale) {
    const int wanted = std::min(ofTextureLevels::levelFor(scale), 36);
    levelOrder out;
    for (int level = wanted; level >= 0; --level) out.levels[out.count++] = level;
    for (int level = wanted + 1; level <= 3; ++level) out.levels[out.count++] = level;
    return out;
}

// Either picture in tiles: drawn tile by tile, each base tile with the part
// of the blend that lies over it. Either shown at a fraction of its size
// while it decodes: drawn by the levels too, both pictures at the same one.
bool drawnByParts(const ofImage& base, const ofImage& blend) {
    return base.isTiled() || blend.isTiled() || base.showsPreview() || blend.showsPreview();
}

}  // namespace

void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y) {
    if (drawnByParts(base, blend)) {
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
    if (drawnByParts(base, blend)) {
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
    for (const int level : levelsToTry(scale)) {
        ofTextureTiles* baseLevel = base.getLevel(level);
        if (!baseLevel) continue;  // nothing loaded, or not at this level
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

namespace {

// The deepest level both pictures have, at most the one for `scale`, with
// the program made current, its uniforms set and the blend's level bound:
// the base's level (null when nothing is loaded) and its number.
ofTexture* beginLevelPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float scale,
                          int& level) {
    // Both pictures from the same level: the shader reads the blend at the
    // base's texel position.
    for (const int tried : levelsToTry(scale)) {
        level = tried;
        ofTextureTiles* baseTiles = base.getLevel(level);
        ofTexture* baseLevel = baseTiles ? &baseTiles->first() : nullptr;
        if (!baseLevel) continue;  // nothing loaded, or not at this level
        ofTextureTiles* blendTiles = level > 0 ? blend.getLevel(level) : nullptr;
        ofTexture* blendLevel = blendTiles ? &blendTiles->first() : nullptr;
        if (blend.getWidth() > 0 && !blendLevel && (level > 0 || blend.showsPreview())) continue;
        setUniforms(shader, params);
        // An unloaded blend is asked for its texture as in the plain pass.
        if (blendLevel) shader.bindTexture("texBlend", *blendLevel, 1);
        else shader.bindTexture("texBlend", blend, 1);
        return baseLevel;
    }
    return nullptr;
}

}  // namespace

void drawBlendPassModes(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                        const std::vector<blendPassCell>& cells) {
    const float width = base.getWidth(), height = base.getHeight();
    if (cells.empty() || !(width > 0) || !(height > 0)) return;
    if (drawnByParts(base, blend)) {
        // Each cell by the pass over tiles.
        for (const blendPassCell& cell : cells) {
            blendParams inCell = params;
            inCell.blendMode = cell.mode;
            drawBlendPassPart(shader, base, blend, inCell, cell.screen, ofRectangle(0, 0, width, height));
        }
        return;
    }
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
