// The reduced levels of a texture, made by the GPU: their sizes, a 2 x 2
// average each (one-pixel stripes come out an even grey, no aliasing), the
// caller's drawing state left as it was; and the blend pass drawn from them,
// a shrunk picture against its average.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "blendPass.h"
#include "glTestSupport.h"
#include "ofMain.h"
#include "ofTextureLevels.h"
#include "shaderProgram.h"

namespace {

// w x h RGB pixels of one-pixel black and white columns.
std::vector<unsigned char> stripes(int w, int h) {
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) pixels[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = (x % 2) ? 255 : 0;
    return pixels;
}

}  // namespace

class TextureLevelsGl : public PictureGlTest {};

TEST_F(TextureLevelsGl, EachLevelHalvesTheSidesDownToOnePixelAndAveragesTwoByTwo) {
    ofTexture source;
    const std::vector<unsigned char> pixels = stripes(64, 40);
    ASSERT_TRUE(source.allocate(pixels.data(), 64, 40, 3));
    ofTextureLevels levels;
    EXPECT_EQ(levels.level(source, 0), &source);
    ofTexture* one = levels.level(source, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getWidth(), 32);
    EXPECT_EQ(one->getHeight(), 20);
    ofTexture* deep = levels.level(source, 8);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->getWidth(), 1);
    EXPECT_EQ(deep->getHeight(), 1);
    EXPECT_EQ(levels.levelsMade(), 8);
    EXPECT_EQ(levels.level(source, 1), one) << "kept, not made again";

    // Level 1 drawn at its size: every pixel the stripes' average.
    beginTestFrame(0);
    one->draw(10, 10);
    const std::vector<Rgba> drawn = readPixels(10, 10, 32, 20);
    for (const Rgba& p : drawn) ASSERT_NEAR(p.r, 127, 1);
}

TEST_F(TextureLevelsGl, LeavesTheCallersTargetViewportAndProgramAsTheyWere) {
    ofTexture source;
    const std::vector<unsigned char> pixels = stripes(16, 16);
    ASSERT_TRUE(source.allocate(pixels.data(), 16, 16, 3));
    beginTestFrame(127);
    GLint viewportBefore[4], framebufferBefore = -1;
    glGetIntegerv(GL_VIEWPORT, viewportBefore);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebufferBefore);
    ofTextureLevels levels;
    ASSERT_NE(levels.level(source, 2), nullptr);
    GLint viewportAfter[4], framebufferAfter = -1;
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebufferAfter);
    EXPECT_EQ(framebufferAfter, framebufferBefore);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewportAfter[i], viewportBefore[i]);
    // The window's pixels are untouched and drawing goes on in pixels.
    EXPECT_EQ(readPixel(100, 100), (Rgba{127, 127, 127, 255}));
    ofSetColor(255, 0, 0);
    ofRect(100, 100, 5, 5);
    EXPECT_EQ(readPixel(102, 102), (Rgba{255, 0, 0, 255}));
}

TEST_F(TextureLevelsGl, TheLevelForAScaleIsTheSmallestStillAsLargeAsTheScreen) {
    struct Case { float scale; int level; };
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{0.75f, 0}, Case{0.5f, 1}, Case{0.3f, 1}, Case{0.25f, 2},
                          Case{0.105f, 3}, Case{0.0f, 0}})
        EXPECT_EQ(ofTextureLevels::levelFor(c.scale), c.level) << c.scale;
}

// A 400 x 200 striped base shown at a tenth through the blend shader, blend
// mix 0 (the base itself): grey, where a plain shrink would show stripes.
TEST_F(TextureLevelsGl, TheBlendPassDrawsAShrunkPictureFromItsLevelsWithoutAliasing) {
    ofImage base, blend;
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeImageFile(dir + "/s.png", stripes(400, 200), 400, 200, 3));
    ASSERT_TRUE(base.load(dir + "/s.png"));
    ASSERT_TRUE(blend.load(dir + "/s.png"));
    shaderProgram shader;
    shader.load(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader");
    ASSERT_TRUE(shader.loaded);
    blendParams params;
    params.blendMix = 0;
    beginTestFrame(0);
    drawBlendPassPart(shader, base, blend, params, ofRectangle(650, 10, 40, 20), ofRectangle(0, 0, 400, 200));
    for (const Rgba& p : readPixels(650, 10, 40, 20)) ASSERT_NEAR(p.r, 127, 3);
    EXPECT_EQ(readPixel(691, 15), (Rgba{0, 0, 0, 255})) << "nothing beyond the screen rectangle";
}
