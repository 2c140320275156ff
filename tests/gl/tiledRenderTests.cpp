// The renderer's bands and tiles against one whole draw: a small picture cut
// into bands of a few rows and tiles of a few columns, whose edges run
// through its rows and columns in many places, gives the very bytes of the
// picture drawn as one tile. The inputs run across those cuts: a blend
// smaller than the base (its edge repeated past it), larger, and grey.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blendRender.h"
#include "ofAppHeadless.h"
#include "shaderProgram.h"
#include "tempFolder.h"

namespace {

std::vector<uint8_t> pattern(int w, int h, int channels, int seed) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                pixels.push_back(uint8_t((x * (37 + c * 11) + y * (53 + seed) + (x * y) % 29 + seed * 7) % 256));
    return pixels;
}

struct Input {
    int w, h, channels;
    std::vector<uint8_t> pixels;
    Input(int w, int h, int channels, int seed) : w(w), h(h), channels(channels), pixels(pattern(w, h, channels, seed)) {}
    ofPixelRows rows() const { return ofPixelRows::packed(pixels.data(), w, h, channels); }
};

TEST(TiledRender, BandsAndTilesOfAnySizeGiveTheBytesOfOneWholeDraw) {
    std::string error;
    ASSERT_TRUE(ofSetupHeadless(1, 1, error)) << error;
    shaderProgram shader;
    shader.load(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader");
    ASSERT_TRUE(shader.loaded);
    const Input base(37, 23, 4, 1);
    const Input blends[] = {{20, 10, 3, 2}, {50, 40, 4, 3}, {13, 29, 1, 4}};
    const bandLayout layouts[] = {{3, 5}, {1, 1}, {7, 16}, {22, 36}};
    struct Mode {
        int mode;
        float mix, contrast, brightness;
    };
    const Mode modes[] = {{3, 1, 1, 0}, {12, 0.8f, 1.5f, 0.1f}, {14, 1, 1, 0}, {19, 0.5f, 2, -0.2f}};
    TempFolder folder;
    for (const Input& blend : blends)
        for (const Mode& m : modes) {
            renderOptions o;
            o.keepAlpha = true;
            o.params.blendMode = m.mode;
            o.params.blendMix = m.mix;
            o.params.contrast = m.contrast;
            o.params.brightness = m.brightness;
            const std::string whole = folder.path("whole.png");
            wholeInput baseIn(base.rows()), blendIn(blend.rows());
            ASSERT_EQ(writeBlend(o, shader, baseIn, base.w, base.h, blendIn, {1000, 0}, whole, error),
                      renderOutcome::written)
                << error;
            const std::string want = readFile(whole);
            ASSERT_FALSE(want.empty());
            for (const bandLayout& layout : layouts) {
                SCOPED_TRACE("blend " + std::to_string(blend.w) + " x " + std::to_string(blend.h) + ", mode " +
                             std::to_string(m.mode) + ", bands of " + std::to_string(layout.bandHeight) +
                             " rows, tiles of " + std::to_string(layout.tileWidth) + " columns");
                const std::string cut = folder.path("cut.png");
                ASSERT_EQ(writeBlend(o, shader, baseIn, base.w, base.h, blendIn, layout, cut, error),
                          renderOutcome::written)
                    << error;
                EXPECT_TRUE(readFile(cut) == want) << "a seam where the tiles meet";
            }
        }
}

}  // namespace
