// The blend shader as the viewer loads it from data/shaders/, drawn through
// the viewer's draw pass on pictures that hold every pair of 8-bit base and
// blend values, read back and compared pixel by pixel with the CPU
// reference: every mode, other mix/contrast/brightness values, blend images
// smaller than the base, and the base's alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blendModeNames.h"
#include "blendReference.h"
#include "glTestSupport.h"
#include "ofMain.h"
#include "shaderProgram.h"

namespace {

// Where the viewer draws its base image.
constexpr int drawX = 650, drawY = 10;

// A generated picture: its pixels as written to the file, and the image the
// framework loaded back from that file.
struct picture {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
    ofImage image;

    uint8_t at(int x, int y, int channel) const {
        // The blend image covers the base from the top-left corner; beyond
        // its edges its edge texels repeat.
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        return pixels[(size_t(y) * width + x) * channels + channel];
    }
};

using pixelRule = std::function<void(int x, int y, uint8_t* out)>;

std::unique_ptr<picture> makePicture(const std::string& dir, const std::string& name, int w, int h, int channels,
                                     const pixelRule& rule) {
    auto result = std::make_unique<picture>();
    result->width = w;
    result->height = h;
    result->channels = channels;
    result->pixels.resize(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rule(x, y, &result->pixels[(size_t(y) * w + x) * channels]);
    const std::string path = dir + "/" + name + ".png";
    if (!writeImageFile(path, result->pixels, w, h, channels) || !result->image.load(path)) return nullptr;
    return result;
}

// Everything the tests share, made once the context exists.
struct blendScene {
    std::string dir;
    shaderProgram shader;
    // Pair 1: a = x and b = y in every channel. Pair 2: the channels hold the
    // same 256 x 256 grid of value pairs in other arrangements (transposed,
    // mirrored), so a mode that mixed up channels would show.
    std::unique_ptr<picture> greyBase, greyBlend, crossedBase, crossedBlend;
    std::unique_ptr<picture> smallBlend, alphaBase;
};

// Made by the first test and kept for the whole program (its textures and
// program die with the context at exit).
blendScene* scene = nullptr;

blendScene* makeScene() {
    auto made = std::make_unique<blendScene>();
    made->dir = makeTempDir();
    made->shader.load(std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader");
    const std::string& d = made->dir;
    made->greyBase = makePicture(d, "greyBase", 256, 256, 3, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(x); });
    made->greyBlend = makePicture(d, "greyBlend", 256, 256, 3, [](int, int y, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(y); });
    made->crossedBase = makePicture(d, "crossedBase", 256, 256, 3, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = uint8_t(255 - x);
    });
    made->crossedBlend = makePicture(d, "crossedBlend", 256, 256, 3, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(y);
        p[1] = uint8_t(x);
        p[2] = uint8_t(255 - y);
    });
    made->smallBlend = makePicture(d, "smallBlend", 100, 60, 3, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 2 + 30);
        p[1] = uint8_t(y * 4);
        p[2] = uint8_t(255 - x);
    });
    made->alphaBase = makePicture(d, "alphaBase", 256, 64, 4, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x);
        p[1] = uint8_t(255 - x);
        p[2] = uint8_t(y * 4);
        p[3] = x < 128 ? 0 : 255;
    });
    if (!made->shader.loaded || !made->greyBase || !made->greyBlend || !made->crossedBase || !made->crossedBlend ||
        !made->smallBlend || !made->alphaBase)
        return nullptr;
    return made.release();
}

std::string modeName(int mode) {
    return mode >= 0 && mode < int(blendModeNames.size()) ? blendModeNames[size_t(mode)] : "mode " + std::to_string(mode);
}

// HardMix jumps from 0 to 1 at a + b = 1; where a + b lies within one step of
// it, float rounding may put the pixel on either side.
bool nearHardMixEdge(const blendParams& s, uint8_t a, uint8_t b) {
    return s.blendMode == 21 && std::abs(int(a) + int(b) - 255) <= 1;
}

// Draws `base` with `blend` through the shader, reads the base's rectangle
// back and compares it with the reference. An empty result means every
// pixel is within 2/255; otherwise the count and the first bad pixels.
std::string renderAndCompare(picture& base, picture& blend, const blendParams& s,
                             const std::string& frameName, bool alphaBlending = false) {
    beginTestFrame();
    if (alphaBlending) ofEnableAlphaBlending();
    drawBlendPass(scene->shader, base.image, blend.image, s, drawX, drawY);
    if (alphaBlending) ofDisableAlphaBlending();
    const std::vector<Rgba> got = readPixels(drawX, drawY, base.width, base.height);

    std::ostringstream bad;
    int badCount = 0;
    for (int y = 0; y < base.height; ++y) {
        for (int x = 0; x < base.width; ++x) {
            const Rgba& pixel = got[size_t(y) * base.width + x];
            const uint8_t channelsGot[3] = {pixel.r, pixel.g, pixel.b};
            const bool transparent = base.channels == 4 && base.at(x, y, 3) == 0;
            for (int c = 0; c < 3; ++c) {
                const uint8_t a = base.at(x, y, c), b = blend.at(x, y, c);
                if (!transparent && nearHardMixEdge(s, a, b)) continue;
                // A fully transparent base pixel leaves the background.
                const int want = transparent ? 127 : blendReferenceValue(s, a, b);
                if (std::abs(int(channelsGot[c]) - want) <= 2) continue;
                if (++badCount <= 6)
                    bad << "\n  (" << x << ", " << y << ") " << "RGB"[c] << ": a=" << int(a) << " b=" << int(b)
                        << " got " << int(channelsGot[c]) << ", want " << want;
            }
        }
    }
    if (badCount == 0) return "";
    const std::string png = scene->dir + "/" + frameName + ".png";
    saveFrame(png);
    std::ostringstream message;
    message << badCount << " channel values off by more than 2/255, first ones:" << bad.str() << "\n  frame saved as "
            << png;
    return message.str();
}

class BlendShaderTest : public PictureGlTest {
protected:
    void SetUp() override {
        PictureGlTest::SetUp();
        if (HasFatalFailure()) return;
        if (!scene) scene = makeScene();
        ASSERT_NE(scene, nullptr) << "the shader from data/shaders/ or a generated picture did not load";
    }
};

class BlendModeTest : public BlendShaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(BlendModeTest, EveryValuePairMatchesTheReference) {
    blendParams s;
    s.blendMode = GetParam();
    const std::string name = modeName(s.blendMode);
    const std::string grey = renderAndCompare(*scene->greyBase, *scene->greyBlend, s, name + "-grey");
    EXPECT_TRUE(grey.empty()) << name << " on the grey ramps: " << grey;
    const std::string crossed = renderAndCompare(*scene->crossedBase, *scene->crossedBlend, s, name + "-crossed");
    EXPECT_TRUE(crossed.empty()) << name << " on the crossed channels: " << crossed;
}

INSTANTIATE_TEST_SUITE_P(AllModes, BlendModeTest, ::testing::Range(0, int(blendModeNames.size())),
                         [](const ::testing::TestParamInfo<int>& info) { return modeName(info.param); });

TEST_F(BlendShaderTest, MixContrastAndBrightnessActOnTheBlendedValue) {
    struct Case {
        const char* name;
        int mode;
        float blendMix, contrast, brightness;
    };
    const Case cases[] = {
        {"Multiply, half mixed", 3, 0.5f, 1.0f, 0.0f},
        {"Normal, mix 0 shows the base", 0, 0.0f, 1.0f, 0.0f},
        {"Screen, contrast 2.5, darker", 10, 1.0f, 2.5f, -0.2f},
        {"SoftLight, low contrast, brighter", 12, 0.3f, 0.4f, 0.3f},
        {"HardMix, contrast 5", 21, 0.75f, 5.0f, 0.0f},
        {"ColorDodge, contrast 0 and brightness 1 saturate", 14, 1.0f, 0.0f, 1.0f},
        {"VividLight, brightness -1 gives black", 19, 1.0f, 1.0f, -1.0f},
        {"the number after the last mode blends as Normal", int(blendModeNames.size()), 1.0f, 1.0f, 0.0f},
        {"mode -1 blends as Normal", -1, 0.6f, 1.5f, 0.1f},
    };
    for (const Case& c : cases) {
        blendParams settings;
        settings.blendMode = c.mode;
        settings.blendMix = c.blendMix;
        settings.contrast = c.contrast;
        settings.brightness = c.brightness;
        const std::string bad = renderAndCompare(*scene->crossedBase, *scene->crossedBlend, settings, "settings");
        EXPECT_TRUE(bad.empty()) << c.name << ": " << bad;
    }
}

TEST_F(BlendShaderTest, SmallerBlendImageCoversTheTopLeftAndRepeatsItsEdges) {
    const int modes[] = {0, 7};  // Normal shows the blend image itself
    for (int mode : modes) {
        blendParams s;
        s.blendMode = mode;
        const std::string bad = renderAndCompare(*scene->crossedBase, *scene->smallBlend, s, "small-" + modeName(mode));
        EXPECT_TRUE(bad.empty()) << modeName(mode) << ": " << bad;
    }
}

TEST_F(BlendShaderTest, KeepsTheBaseAlpha) {
    blendParams s;
    s.blendMode = 3;
    const std::string bad = renderAndCompare(*scene->alphaBase, *scene->greyBlend, s, "alpha", true);
    EXPECT_TRUE(bad.empty()) << bad;
}

}  // namespace
