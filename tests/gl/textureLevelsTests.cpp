// The reduced levels of a texture, made by the GPU: their sizes, a 2 x 2
// average each (one-pixel stripes come out an even grey, no aliasing), the
// caller's drawing state left as it was; and the blend pass drawn from them,
// a shrunk picture against its average.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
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
    ofTextureTiles source;
    const std::vector<unsigned char> pixels = stripes(64, 40);
    ASSERT_TRUE(source.allocate(ofPixelRows::packed(pixels.data(), 64, 40, 3)));
    ofTextureLevels levels;
    EXPECT_EQ(levels.level(source, 0), &source);
    ofTextureTiles* one = levels.level(source, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getWidth(), 32);
    EXPECT_EQ(one->getHeight(), 20);
    ofTextureTiles* deep = levels.level(source, 8);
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
    ofTextureTiles source;
    const std::vector<unsigned char> pixels = stripes(16, 16);
    ASSERT_TRUE(source.allocate(ofPixelRows::packed(pixels.data(), 16, 16, 3)));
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

// Shown whole within an area, a picture that decodes row by row gets the
// levels that view draws from as its strips go up, texel for texel those
// made at once from the whole picture.
TEST_F(TextureLevelsGl, LevelsMadeStripByStripAreThoseMadeAtOnce) {
    const int w = 1201, h = 1499;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    uint32_t noise = 7;
    for (unsigned char& p : pixels) p = uint8_t((noise = noise * 1103515245u + 12345u) >> 24);
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeImageFile(dir + "/n.png", pixels, w, h, 3));
    ofImage early, late;
    early.showWholeWithin(140, 180);  // under 1/8 of it: levels 1 to 3
    ASSERT_TRUE(early.load(dir + "/n.png"));
    EXPECT_EQ(early.levelsMade(), 3) << "made while loading";
    ASSERT_TRUE(late.load(dir + "/n.png"));
    EXPECT_EQ(late.levelsMade(), 0);
    for (int k = 1; k <= 3; ++k) {
        ofTextureTiles* a = early.getLevel(k);
        ofTextureTiles* b = late.getLevel(k);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->getWidth(), b->getWidth());
        ASSERT_EQ(a->getHeight(), b->getHeight());
        const int lw = int(a->getWidth()), lh = std::min(int(a->getHeight()), 700);
        beginTestFrame(0);
        a->draw(0, 0);
        const std::vector<Rgba> strips = readPixels(0, 0, lw, lh);
        beginTestFrame(0);
        b->draw(0, 0);
        const std::vector<Rgba> whole = readPixels(0, 0, lw, lh);
        int differing = 0;
        for (size_t i = 0; i < strips.size(); ++i) differing += !(strips[i] == whole[i]);
        EXPECT_EQ(differing, 0) << "level " << k;
    }
}

namespace {

// Every texel of a single-texture picture or level, as RGBA.
std::vector<unsigned char> texelsOf(ofTextureTiles& tiles) {
    const ofTextureData& data = tiles.first().getTextureData();
    std::vector<unsigned char> texels(size_t(data.width) * size_t(data.height) * 4);
    glBindTexture(data.textureTarget, data.textureID);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(data.textureTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(data.textureTarget, 0);
    return texels;
}

// w x h noise of four bytes a pixel, the fourth 255 (an opaque picture's
// rows with a filler byte), different for each seed.
std::vector<unsigned char> opaqueNoise(int w, int h, uint32_t seed) {
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    return pixels;
}

}  // namespace

// A picture that comes strip by strip, as the viewer's loader hands rows
// over, at odd rows (a level's row then straddles two strips), into the
// textures a replaced picture of the same size left: its texture and every
// level hold exactly what the same rows uploaded whole give, nothing of the
// replaced picture, no seam where strips met.
TEST_F(TextureLevelsGl, StripsIntoASparePictureGiveThePixelsOfAWholeUpload) {
    const int w = 1201, h = 1499;
    const std::vector<unsigned char> first = opaqueNoise(w, h, 1), second = opaqueNoise(w, h, 2),
                                     third = opaqueNoise(w, h, 3);
    ofImage image;
    image.showWholeWithin(140, 180);  // under 1/8 of it: levels 1 to 3
    auto inStrips = [&](const std::vector<unsigned char>& pixels) {
        const ofPixelRows rows = ofPixelRows::packed(pixels.data(), w, h, 4);
        for (int end : {1, 8, 333, 334, 1001}) EXPECT_TRUE(image.addRows(rows, end)) << end;
        return image.endRows(rows);
    };
    ASSERT_TRUE(inStrips(first));
    const unsigned int firstTexture = image.getTextureReference().getTextureData().textureID;
    ASSERT_TRUE(inStrips(second));
    ofFreeReplacedPictures();  // as after the frame that shows the second: the first's are spares
    ASSERT_TRUE(inStrips(third));
    EXPECT_EQ(image.getTextureReference().getTextureData().textureID, firstTexture) << "the spare was not taken";
    EXPECT_EQ(image.levelsMade(), 3) << "made while the strips came";

    ofImage whole;
    ASSERT_TRUE(whole.loadRows(ofPixelRows::packed(third.data(), w, h, 4)));
    for (int k = 0; k <= 3; ++k) {
        ofTextureTiles* strips = image.getLevel(k);
        ofTextureTiles* once = whole.getLevel(k);
        ASSERT_TRUE(strips && once) << "level " << k;
        EXPECT_TRUE(texelsOf(*strips) == texelsOf(*once)) << "level " << k;
    }
    ofFreeSparePictures();
}

// A first look at a picture (the picture at an eighth, as a decode at that
// fraction gives it) takes the picture's place at the picture's size: shown
// whole from it, and zoomed in drawn from it stretched, until the picture
// itself comes, which then shows every pixel of its own; a first look taken
// back shows the picture before it again.
TEST_F(TextureLevelsGl, AFirstLookShowsUntilThePictureItselfComesThenThatShowsZoomed) {
    const int w = 640, h = 480;
    shaderProgram shader;
    shader.load(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader");
    ASSERT_TRUE(shader.loaded);
    blendParams params;
    params.blendMix = 0;  // the base as it is
    auto flat = [](int pw, int ph, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<unsigned char> pixels(size_t(pw) * size_t(ph) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = 255;
        }
        return pixels;
    };
    // Zoomed in: the picture's top-left 40 x 40 pixels over 40 x 40 of the screen.
    auto zoomed = [&](ofImage& image) {
        beginTestFrame(0);
        drawBlendPassPart(shader, image, image, params, ofRectangle(650, 10, 40, 40), ofRectangle(0, 0, 40, 40));
        return readPixels(650, 10, 40, 40);
    };
    auto whole = [&](ofImage& image) {
        beginTestFrame(0);
        drawBlendPassPart(shader, image, image, params, ofRectangle(650, 10, 80, 60), ofRectangle(0, 0, float(w), float(h)));
        return readPixels(650, 10, 80, 60);
    };
    auto allOf = [](const std::vector<Rgba>& pixels, Rgba colour) {
        return std::all_of(pixels.begin(), pixels.end(), [&](const Rgba& p) { return p == colour; });
    };
    ofImage image;
    const std::vector<unsigned char> before = flat(320, 200, 0, 0, 255);
    ASSERT_TRUE(image.loadRows(ofPixelRows::packed(before.data(), 320, 200, 4)));
    const std::vector<unsigned char> look = flat(w / 8, h / 8, 255, 0, 0);
    ASSERT_TRUE(image.showPreview(ofPixelRows::packed(look.data(), w / 8, h / 8, 4), w, h, 3));
    EXPECT_EQ(image.getWidth(), w);
    EXPECT_EQ(image.getHeight(), h);
    EXPECT_TRUE(allOf(whole(image), Rgba{255, 0, 0, 255})) << "the first look, whole";
    EXPECT_TRUE(allOf(zoomed(image), Rgba{255, 0, 0, 255})) << "the first look, zoomed";
    image.dropPreview();
    EXPECT_EQ(image.getWidth(), 320);
    EXPECT_TRUE(allOf(zoomed(image), Rgba{0, 0, 255, 255})) << "the picture before it again";

    // The picture itself: one-pixel black and white columns, which only
    // it has (its first look is their average).
    ASSERT_TRUE(image.showPreview(ofPixelRows::packed(look.data(), w / 8, h / 8, 4), w, h, 3));
    std::vector<unsigned char> columns(size_t(w) * size_t(h) * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) std::fill_n(columns.begin() + (long(y) * w + x) * 4, 3, 0);
    const ofPixelRows rows = ofPixelRows::packed(columns.data(), w, h, 4);
    image.addRows(rows, 100);  // while the first look shows
    EXPECT_TRUE(allOf(zoomed(image), Rgba{255, 0, 0, 255}));
    ASSERT_TRUE(image.endRows(rows));
    EXPECT_FALSE(image.showsPreview());
    const std::vector<Rgba> detail = zoomed(image);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) wrong += !(detail[size_t(y * 40 + x)] == (x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}));
    EXPECT_EQ(wrong, 0) << "the picture's own pixels, zoomed";
}
