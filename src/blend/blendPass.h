// The viewer's draw pass: the base picture at its own size through the blend
// shader, with the blend picture on texture unit 1 and the four blend
// parameters as uniforms. The viewer draws its frame with it, and everything
// that must draw exactly as the viewer does (tests, benchmarks) calls it too.
#pragma once
#include <vector>

#include "blendControls.h"
#include "ofTypes.h"

class ofImage;
class ofTexture;
class shaderProgram;

/// White colour, the program made current, every row's uniform (see
/// blendControls), `blend` bound as "texBlend" on
/// unit 1, `base` drawn with its top-left corner at (x, y), the program made
/// not current. Without a built program the base is drawn unblended.
void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y);

/// The same with the base stretched to width x height; the blend picture
/// keeps its place over the base's texels.
void drawBlendPass(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params, float x, float y,
                   float width, float height);

/// The pass over two textures: `base` drawn at its own size with its
/// top-left corner at (0, 0), `blend` as "texBlend" on unit 1 (read at the
/// base's texel positions): a tile of a larger picture, drawn as a picture
/// of its own.
void drawBlendPassTile(shaderProgram& shader, ofTexture& base, const ofTexture& blend, const blendParams& params);

/// The part `source` of the base (in its pixels) stretched over `screen`;
/// the blend picture keeps its place over the base's texels. Shown smaller
/// than its size, both pictures are drawn from their reduced level for
/// that scale (ofTextureLevels), or from the deepest finer one both have.
void drawBlendPassPart(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                       const ofRectangle& screen, const ofRectangle& source);

/// One place of drawBlendPassModes: where the whole base shows, and the mode.
struct blendPassCell {
    ofRectangle screen;
    int mode;
};
/// The whole base at each cell's place (all of one size) with that cell's
/// mode and the rest of `params`, as drawBlendPassPart draws it, in one
/// pass: the program made current and the textures bound once, only the
/// "blendmode" uniform set between the cells.
void drawBlendPassModes(shaderProgram& shader, ofImage& base, ofImage& blend, const blendParams& params,
                        const std::vector<blendPassCell>& cells);
