// Pictures with a side past the card's limit, loaded in tiles: drawn through
// the blend shader at their own size across a seam (every pixel the
// picture's), zoomed in across it, with a blend in tiles as well (the
// picture less itself is black everywhere: each tile's blend lies where it
// should), and shown whole from reduced levels that are in tiles themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "blendPass.h"
#include "glTestSupport.h"
#include "ofMain.h"
#include "shaderProgram.h"

namespace {

constexpr int differenceMode = 7;

// Every column its own (red and green: x in two bytes), blue from the row.
std::vector<unsigned char> numbered(int w, int h) {
    std::vector<unsigned char> pixels;
    pixels.reserve(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.insert(pixels.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(y * 7)});
    return pixels;
}

class TextureTilesGl : public PictureGlTest {
protected:
    void SetUp() override {
        PictureGlTest::SetUp();
        shader.load(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader");
        ASSERT_TRUE(shader.loaded);
        ASSERT_LE(ofTexture::maxTextureSize(), 16384) << "no seam would lie inside the pictures";
    }
    // Loads a w x h numbered picture as both the base and the blend.
    void loadBoth(int w, int h) {
        pixels = numbered(w, h);
        ASSERT_TRUE(writeImageFile(dir + "/big.png", pixels, w, h, 3));
        ASSERT_TRUE(base.load(dir + "/big.png"));
        ASSERT_TRUE(blend.load(dir + "/big.png"));
        EXPECT_TRUE(base.isTiled());
        EXPECT_EQ(base.getWidth(), w);
        EXPECT_EQ(base.getHeight(), h);
    }
    Rgba pictureAt(int w, int x, int y) const {
        const unsigned char* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return Rgba{p[0], p[1], p[2], 255};
    }
    std::string dir = makeTempDir();
    shaderProgram shader;
    ofImage base, blend;
    std::vector<unsigned char> pixels;
};

}  // namespace

TEST_F(TextureTilesGl, APanoramaShowsEveryPixelAcrossASeamZoomedAndWhole) {
    loadBoth(20000, 600);
    blendParams plain;
    plain.blendMix = 0;  // the base as it is
    blendParams difference;
    difference.blendMode = differenceMode;

    // Its own size, 600 columns across the first seam (near column 16382).
    const ofRectangle screen(650, 10, 600, 300), source(16100, 150, 600, 300);
    beginTestFrame(127);
    drawBlendPassPart(shader, base, blend, plain, screen, source);
    std::vector<Rgba> drawn = readPixels(650, 10, 600, 300);
    int wrong = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x) wrong += !(drawn[size_t(y) * 600 + size_t(x)] == pictureAt(20000, 16100 + x, 150 + y));
    EXPECT_EQ(wrong, 0);

    // Blended with itself, at its own size and zoomed 4 times over the seam.
    for (const ofRectangle& part : {source, ofRectangle(16300, 200, 150, 75)}) {
        beginTestFrame(127);
        drawBlendPassPart(shader, base, blend, difference, screen, part);
        int lit = 0;
        for (const Rgba& p : readPixels(650, 10, 600, 300)) lit += p.r > 1 || p.g > 1 || p.b > 1;
        EXPECT_EQ(lit, 0) << "from column " << part.x;
    }

    // Whole, 630 wide: each screen column the average of the ~32 under it.
    beginTestFrame(127);
    drawBlendPassPart(shader, base, blend, plain, ofRectangle(650, 10, 630, 18.9f), ofRectangle(0, 0, 20000, 600));
    drawn = readPixels(650, 10, 630, 19);
    for (int x = 5; x < 630; x += 25) {
        const int column = int((x + 0.5f) * 20000 / 630);
        EXPECT_NEAR(drawn[size_t(9) * 630 + size_t(x)].g, column >> 8, 1) << "screen column " << x;
    }
    EXPECT_EQ(readPixel(650, 30), (Rgba{127, 127, 127, 255})) << "nothing below the picture";
}

TEST_F(TextureTilesGl, AStripOf65535PixelsShowsAcrossItsSeamsAndWhole) {
    loadBoth(65535, 1);
    blendParams plain;
    plain.blendMix = 0;
    // At its own size over each of its three seams.
    for (const int from : {16000, 32500, 49000}) {
        beginTestFrame(127);
        drawBlendPassPart(shader, base, blend, plain, ofRectangle(650, 10, 600, 1), ofRectangle(float(from), 0, 600, 1));
        const std::vector<Rgba> drawn = readPixels(650, 10, 600, 1);
        int wrong = 0;
        for (int x = 0; x < 600; ++x) wrong += !(drawn[size_t(x)] == pictureAt(65535, from + x, 0));
        EXPECT_EQ(wrong, 0) << "from column " << from;
    }
    // Whole, stretched to 8 rows: from a level made of tiled levels.
    beginTestFrame(127);
    drawBlendPassPart(shader, base, blend, plain, ofRectangle(650, 10, 630, 8), ofRectangle(0, 0, 65535, 1));
    const std::vector<Rgba> drawn = readPixels(650, 10, 630, 8);
    for (int x = 5; x < 630; x += 25) {
        const int column = int((x + 0.5f) * 65535 / 630);
        EXPECT_NEAR(drawn[size_t(4) * 630 + size_t(x)].g, column >> 8, 1) << "screen column " << x;
    }
}
