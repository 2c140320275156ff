// quorvane-render end to end: the real binary, always run with no DISPLAY in
// its environment, against the real viewer on a private virtual display. Its
// PNG is compared pixel by pixel with the viewer's window; its failures are
// checked for status, the one stderr line, silence on stdout and the files
// left behind; its gallery for size, layout and labels.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "childProcess.h"
#include "magickReference.h"
#include "pictureWriters.h"
#include "toolRun.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

constexpr int labelBand = 18, glyphWidth = 8, labelInset = 4;

const char* const modeNames[25] = {
    "Normal",     "Lighten",     "Darken",      "Multiply",   "Average",     "Add",        "Substract",
    "Difference", "Negation",    "Exclusion",   "Screen",     "Overlay",     "SoftLight",  "HardLight",
    "ColorDodge", "ColorBurn",   "LinearDodge", "LinearBurn", "LinearLight", "VividLight", "PinLight",
    "HardMix",    "Reflect",     "Glow",        "Phoenix"};

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Gradients that run through the whole 0-255 range in every channel, across
// each other, with a band of pure 0 and 255 texels, so that every mode's
// branches (the ends, the halves, the divisions) get values to work on.
// With `alpha`, a fourth channel falling from opaque to clear.
std::vector<uint8_t> gradient(int w, int h, int variant, bool alpha = false) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int u = x * 255 / (w - 1), v = y * 255 / (h - 1);
            uint8_t r, g, b;
            if (variant == 0) {
                r = uint8_t(u);
                g = uint8_t(v);
                b = uint8_t((x * 7 + y * 3) % 256);
            } else {
                r = uint8_t(255 - v);
                g = uint8_t((u + 128) % 256);
                b = uint8_t(128 + 127 * std::sin(x * 0.21 + y * 0.13));
            }
            if (y % 23 == 5) r = g = b = (x / 8) % 2 ? 255 : 0;
            pixels.insert(pixels.end(), {r, g, b});
            if (alpha) pixels.push_back(uint8_t(255 - u));
        }
    return pixels;
}

struct Difference {
    int largest = 0;     ///< per channel, in 1/255
    int differing = 0;   ///< pixels with any channel off
    std::string first;   ///< where, and the two values
};

// The screenshot's pixels at (x0, y0) over the picture's extent against it.
Difference compare(const RgbaPicture& tool, const Screenshot& shot, int x0, int y0) {
    Difference d;
    for (int y = 0; y < tool.height; ++y)
        for (int x = 0; x < tool.width; ++x) {
            const Rgba a = tool.at(x, y), b = shot.at(x0 + x, y0 + y);
            const int off = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            if (off == 0) continue;
            if (d.differing++ == 0) {
                std::ostringstream where;
                where << "(" << x << ", " << y << ") tool " << a << " viewer " << b;
                d.first = where.str();
            }
            d.largest = std::max(d.largest, off);
        }
    return d;
}

std::string settingsXml(float contrast, float brightness, float mix, int mode) {
    auto entry = [](const char* name, float value) {
        char text[160];
        std::snprintf(text, sizeof text, "<%s>\n    <val_0>%f</val_0>\n</%s>\n", name, double(value), name);
        return std::string(text);
    };
    return entry("SHADER_CONTRAST", contrast) + entry("SHADER_BRIGHTNESS", brightness) +
           entry("SHADER_BLENDMIX", mix) + entry("SHADER_BLENDMODE", float(mode));
}

class RenderTool : public ::testing::Test {
protected:
    std::string workDir = makeTempDir();

    void writeGradient(const std::string& path, int w, int h, int variant, bool alpha = false) {
        ASSERT_TRUE(writeImageFile(path, gradient(w, h, variant, alpha), w, h, alpha ? 4 : 3)) << path;
    }
};

// --- The tool against the viewer ----------------------------------------------

struct ViewerCase {
    const char* name;
    bool settingsFile;  ///< false: the viewer starts with its start values
    float contrast, brightness, mix;
    int mode;
    std::vector<std::string> toolOptions;  ///< the same values, as the tool takes them
    bool baseWithAlpha;
};

TEST_F(RenderTool, WritesWhatTheViewerShowsAtTheBasesExtent) {
    // The blend is smaller than the base, so that the part of the base
    // beyond it (where the blend's edge texels repeat) is compared too.
    const int baseW = 240, baseH = 160, blendW = 150, blendH = 100;
    const ViewerCase cases[] = {
        {"Normal at the start values", false, 1, 0, 1, 0, {}, false},
        {"Multiply, mix 0.7, contrast 1.5, brightness 0.1", true, 1.5f, 0.1f, 0.7f, 3,
         {"--mode", "Multiply", "--mix", "0.7", "--contrast", "1.5", "--brightness", "0.1"}, false},
        {"Overlay, contrast 0.8", true, 0.8f, 0, 1, 11, {"--mode", "overlay", "--contrast", "0.8"}, false},
        {"ColorDodge, brightness -0.3", true, 1, -0.3f, 1, 14, {"--mode", "14", "--brightness", "-0.3"}, false},
        {"HardMix, mix 0.45, contrast 0.6", true, 0.6f, 0, 0.45f, 21,
         {"--mode", "HARDMIX", "--mix", "0.45", "--contrast", "0.6"}, false},
        {"SoftLight, mix 0.5, contrast 2.5, brightness -0.05", true, 2.5f, -0.05f, 0.5f, 12,
         {"--mode", "SoftLight", "--mix", "0.5", "--contrast", "2.5", "--brightness", "-0.05"}, false},
        {"Phoenix, mix 0.35, contrast 2.25, brightness 0.05", true, 2.25f, 0.05f, 0.35f, 24,
         {"--mode", "24", "--mix", "0.35", "--contrast", "2.25", "--brightness", "0.05"}, false},
        {"Screen over a base that fades to clear", true, 1, 0, 0.8f, 10, {"--mode", "Screen", "--mix", "0.8"}, true},
    };

    ViewerSession viewer;
    ASSERT_TRUE(viewer.display.ok()) << "Xvfb did not start";
    for (const ViewerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A data folder of the viewer's own shaders and readme with two
        // pictures of ours: "a" is listed first, so it is the base.
        viewer.workDir = makeTempDir();
        const std::string& caseDir = viewer.workDir;
        ASSERT_NO_FATAL_FAILURE(viewer.copyData(false));
        const std::string base = caseDir + "/data/images/a.png", blend = caseDir + "/data/images/b.png";
        writeGradient(base, baseW, baseH, 0, c.baseWithAlpha);
        writeGradient(blend, blendW, blendH, 1);
        if (c.settingsFile) {
            ASSERT_TRUE(writeFile(caseDir + "/data/controlPanelSettings.xml",
                                  settingsXml(c.contrast, c.brightness, c.mix, c.mode)));
        }

        std::vector<std::string> args = c.toolOptions;
        args.insert(args.end(), {base, blend, caseDir + "/tool.png"});
        ToolRun run = runTool(args, caseDir);
        ASSERT_EQ(run.status, 0) << describe(run);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        RgbaPicture tool = readPictureFile(caseDir + "/tool.png");
        ASSERT_EQ(tool.width, baseW);
        ASSERT_EQ(tool.height, baseH);

        ASSERT_NO_FATAL_FAILURE(viewer.launch());
        ASSERT_NO_FATAL_FAILURE(viewer.hideOverlay());
        // The viewer draws at its own pace: wait until the overlay is gone
        // and the picture agrees, then measure that last screenshot.
        const Screenshot& shot = viewer.shot;
        viewer.grab("viewer", [&] {
            return shot.at(backgroundX, backgroundY) == Rgba{127, 127, 127, 255} && compare(tool, shot, baseX, baseY).differing == 0;
        });
        Difference d = compare(tool, shot, baseX, baseY);
        // Both draw the same shader with the same values on the same software
        // rasteriser, so the bits agree; even a 1/255 allowance would let a
        // brightness off by 0.0001 pass.
        EXPECT_EQ(d.differing, 0) << d.differing << " pixels differ, first " << d.first << "; see " << caseDir;
        std::printf("[ measured ] %s: %d of %d pixels differ, by at most %d/255\n", c.name, d.differing,
                    baseW * baseH, d.largest);
        // The viewer covers exactly the base's extent.
        const Rgba grey{127, 127, 127, 255};
        EXPECT_EQ(shot.at(baseX + baseW, baseY + baseH / 2), grey);
        EXPECT_EQ(shot.at(baseX + baseW / 2, baseY + baseH), grey);
        EXPECT_EQ(shot.at(baseX - 1, baseY + baseH / 2), grey);
        viewer.quit();
    }
}

// The picture forms of the decoder's own readers as a base, the blend mixed
// out: the tool's PNG has the picture's colours as ImageMagick decodes them
// (the grey-and-alpha TGA's as written: ImageMagick 6 misreads it), within
// 2/255 weighted by alpha, and the viewer shows the same.
TEST_F(RenderTool, PictureFormsOfOurOwnReadersRenderAndShowAsOtherViewersShowThem) {
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i * 9), uint8_t(230 - i), uint8_t(i * 4), 255});
    GifImage image{20, 12, 40, 30, {}, false, 0, 0, {}, 8, {}};
    for (int i = 0; i < 40 * 30; ++i) image.indices.push_back(uint8_t(i % 37));
    std::vector<uint8_t> greyAlpha;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) greyAlpha.insert(greyAlpha.end(), {uint8_t(x * 4), uint8_t(y < 10 ? 255 : y * 6)});
    RgbaPixels written{60, 40, {}};
    for (size_t i = 0; i < greyAlpha.size(); i += 2)
        written.rgba.insert(written.rgba.end(), {greyAlpha[i], greyAlpha[i], greyAlpha[i], greyAlpha[i + 1]});
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::string& path, const std::string& folder)> write;
        bool fromMagick;
    };
    const Case cases[] = {
        {"BMP, version 5, 32-bit with alpha", "a.bmp",
         [&](const std::string& path, const std::string& folder) {
             writeGradient(folder + "/source.png", 70, 50, 0, true);
             return magickConvert({folder + "/source.png", "BMP:" + path});
         },
         true},
        {"GIF, 40 x 30 at +20+12 on 90 x 60", "a.gif",
         [&](const std::string& path, const std::string&) { return writeFile(path, gifFile(90, 60, palette, 5, {image})); },
         true},
        {"grey-and-alpha TGA, run-length", "a.tga",
         [&](const std::string& path, const std::string&) {
             return writeFile(path, greyAlphaTga(60, 40, greyAlpha, true, false, false));
         },
         false},
    };
    ViewerSession viewer;
    ASSERT_TRUE(viewer.display.ok()) << "Xvfb did not start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer.workDir = makeTempDir();
        const std::string& caseDir = viewer.workDir;
        ASSERT_NO_FATAL_FAILURE(viewer.copyData(false));
        const std::string base = caseDir + "/data/images/" + c.file, blend = caseDir + "/data/images/b.png";
        ASSERT_TRUE(c.write(base, caseDir));
        writeGradient(blend, 50, 40, 1);
        ASSERT_TRUE(writeFile(caseDir + "/data/controlPanelSettings.xml", settingsXml(1, 0, 0, 0)));
        const RgbaPixels want = c.fromMagick ? magickDecode(base) : written;
        ASSERT_GT(want.width, 0) << "no reference";

        ToolRun run = runTool({"--mix", "0", base, blend, caseDir + "/tool.png"}, caseDir);
        ASSERT_EQ(run.status, 0) << describe(run);
        // The draw pass writes the picture's colours as they are, opaque, so
        // they are compared weighted by the reference's alpha.
        const RgbaPicture tool = readPictureFile(caseDir + "/tool.png");
        ASSERT_EQ(tool.width, want.width);
        ASSERT_EQ(tool.height, want.height);
        int worst = 0;
        std::string first;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                const uint8_t* p = want.at(x, y);
                const Rgba got = tool.at(x, y);
                const int off = std::max({std::abs(got.r - p[0]), std::abs(got.g - p[1]), std::abs(got.b - p[2])}) * p[3] / 255;
                if (off <= worst) continue;
                worst = off;
                std::ostringstream where;
                where << "(" << x << ", " << y << ") tool " << got << ", expected " << int(p[0]) << " " << int(p[1]) << " "
                      << int(p[2]) << " alpha " << int(p[3]);
                first = where.str();
            }
        EXPECT_LE(worst, 2) << "worst at " << first << "; see " << caseDir;

        ASSERT_NO_FATAL_FAILURE(viewer.launch());
        ASSERT_NO_FATAL_FAILURE(viewer.hideOverlay());
        const Screenshot& shot = viewer.shot;
        viewer.grab("viewer", [&] {
            return shot.at(backgroundX, backgroundY) == Rgba{127, 127, 127, 255} && compare(tool, shot, baseX, baseY).differing == 0;
        });
        const Difference d = compare(tool, shot, baseX, baseY);
        EXPECT_EQ(d.differing, 0) << d.differing << " pixels differ, first " << d.first << "; see " << caseDir;
        viewer.quit();
    }
}

// --- Failures -----------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  ///< BASE, BLEND, TEXT, FOLDER, OUT name files below the case's folder
    int status;                     ///< 2: a usage error, 1: anything else
    std::vector<std::string> mentions;  ///< words the line must hold
};

// A desktop wallpaper: a lossy WebP of 4096 x 4096, which libwebp would
// filter on threads of its own (the decoder process may start none), renders
// as dwebp decodes it.
TEST_F(RenderTool, AWallpaperSizedLossyWebpRendersAsDwebpDecodesIt) {
    const std::string source = workDir + "/wallpaper.png", base = workDir + "/wallpaper.webp";
    writeGradient(source, 4096, 4096, 0);
    writeGradient(workDir + "/blend.png", 64, 64, 1);
    SpawnOptions quiet;
    quiet.quiet = true;
    ASSERT_EQ(runCaptured({"cwebp", "-quiet", "-q", "75", source, "-o", base}, quiet, 120000).status, 0);
    const RgbaPixels want = toolDecode({"dwebp", "-quiet", "-pam", base, "-o", "-"});
    ASSERT_EQ(want.width, 4096);
    const ToolRun run = runTool({"--mix", "0", base, workDir + "/blend.png", workDir + "/out.png"}, workDir);
    ASSERT_EQ(run.status, 0) << describe(run);
    const RgbaPicture tool = readPictureFile(workDir + "/out.png");
    ASSERT_EQ(tool.width, 4096);
    ASSERT_EQ(tool.height, 4096);
    int worst = 0;
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const uint8_t* p = want.at(x, y);
            const Rgba got = tool.at(x, y);
            worst = std::max({worst, std::abs(got.r - p[0]), std::abs(got.g - p[1]), std::abs(got.b - p[2])});
        }
    EXPECT_LE(worst, 1);
}

// Past the card's side limit (16384 here) the picture is drawn by tiles,
// as a base and as a blend: with the blend mixed out the output is the base
// as decoded, with the blend alone in Normal it is the blend (its edge
// repeated past it).
TEST_F(RenderTool, PicturesPastTheCardsSideLimitRenderAsTheyDecode) {
    struct Case {
        const char* name;
        int w, h;
        bool asBlend;
    };
    const Case cases[] = {
        {"a 20000 x 600 panorama", 20000, 600, false},
        {"a 65535 x 1 strip", 65535, 1, false},
        {"a 17000 x 40 blend over a wider base", 17000, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string big = workDir + "/big.png", other = workDir + "/other.png", out = workDir + "/out.png";
        // Every column and row its own: a tile in the wrong place shows.
        std::vector<uint8_t> want;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                want.insert(want.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(y * 5 + (x >> 4))});
        ASSERT_TRUE(writeImageFile(big, want, c.w, c.h, 3));
        const int otherW = c.asBlend ? c.w + 300 : 64, otherH = c.asBlend ? c.h + 3 : 64;
        writeGradient(other, otherW, otherH, 1);
        const std::vector<std::string> args =
            c.asBlend ? std::vector<std::string>{other, big, out} : std::vector<std::string>{"--mix", "0", big, other, out};
        const ToolRun run = runTool(args, workDir);
        ASSERT_EQ(run.status, 0) << describe(run);
        const RgbaPicture tool = readPictureFile(out);
        ASSERT_EQ(tool.width, c.asBlend ? otherW : c.w);
        ASSERT_EQ(tool.height, c.asBlend ? otherH : c.h);
        int differing = 0;
        for (int y = 0; y < tool.height; ++y)
            for (int x = 0; x < tool.width; ++x) {
                const uint8_t* p = &want[(size_t(std::min(y, c.h - 1)) * size_t(c.w) + size_t(std::min(x, c.w - 1))) * 3];
                const Rgba got = tool.at(x, y);
                if (got.r != p[0] || got.g != p[1] || got.b != p[2]) ++differing;
            }
        EXPECT_EQ(differing, 0);
    }
}

// The bands draw as rows come: a picture cut short in its pixels (a PNG
// decoded row by row, whose first rows come before its end is found), as
// the base, as the blend, and as a blend taller than the base that fails
// below the base's last row, fails the render with its reason, and leaves
// no output.
TEST_F(RenderTool, APictureThatFailsWhileItsRowsAreDrawnLeavesNoOutput) {
    const std::string whole = workDir + "/whole.png", cut = workDir + "/cut.png", small = workDir + "/small.png";
    std::vector<uint8_t> noisy;
    uint32_t noise = 5;
    for (int i = 0; i < 1500 * 2400 * 3; ++i) noisy.push_back(uint8_t((noise = noise * 1103515245u + 12345u) >> 24));
    ASSERT_TRUE(writeImageFile(whole, noisy, 1500, 2400, 3));
    const std::string bytes = readFile(whole);
    ASSERT_TRUE(writeFile(cut, bytes.substr(0, bytes.size() * 7 / 10)));
    writeGradient(small, 64, 64, 1);
    const std::string big = workDir + "/big.png";
    writeGradient(big, 1500, 2400, 0);
    struct Case {
        const char* name;
        std::string base, blend;
    };
    for (const Case& c : {Case{"base", cut, big}, Case{"blend", big, cut}, Case{"blend below the base", small, cut}}) {
        SCOPED_TRACE(c.name);
        const std::string out = workDir + "/out.png";
        const ToolRun run = runTool({c.base, c.blend, out}, workDir);
        EXPECT_EQ(run.status, 1) << describe(run);
        EXPECT_NE(run.err.find("cut.png: damaged"), std::string::npos) << run.err;
        EXPECT_FALSE(exists(out));
    }
}

// With --partial a picture that ends early is drawn from its rows as they
// came and clear below them, as the base and as a blend shorter than its
// base: the same bytes as the render of a whole picture that holds those
// rows and is clear below them, whichever band the end falls in.
TEST_F(RenderTool, APictureThatEndsEarlyIsDrawnAsARenderOfItsRowsAndClearBelow) {
    const int w = 700, h = 1300;
    std::vector<uint8_t> noisy;
    uint32_t noise = 9;
    for (int i = 0; i < w * h * 3; ++i) noisy.push_back(uint8_t((noise = noise * 1103515245u + 12345u) >> 24));
    const std::string whole = workDir + "/whole.png", cut = workDir + "/cut.png", other = workDir + "/other.png";
    ASSERT_TRUE(writeImageFile(whole, noisy, w, h, 3));
    const std::string bytes = readFile(whole);
    ASSERT_TRUE(writeFile(cut, bytes.substr(0, bytes.size() * 6 / 10)));
    writeGradient(other, w + 60, h + 100, 1);
    for (const bool asBlend : {false, true}) {
        SCOPED_TRACE(asBlend ? "blend" : "base");
        const std::vector<std::string> options = {"--partial", "--keep-alpha", "--mode", "Overlay", "--mix", "0.7"};
        auto render = [&](const std::string& picture, const std::string& out) {
            std::vector<std::string> args = options;
            args.insert(args.end(), {asBlend ? other : picture, asBlend ? picture : other, out});
            return runTool(args, workDir);
        };
        const ToolRun drawn = render(cut, workDir + "/drawn.png");
        ASSERT_EQ(drawn.status, 0) << describe(drawn);
        const std::string said = "cut.png: damaged: drawn up to row ";
        const size_t at = drawn.err.find(said);
        ASSERT_NE(at, std::string::npos) << describe(drawn);
        const int rows = std::atoi(drawn.err.c_str() + at + said.size());
        ASSERT_GT(rows, 0);
        ASSERT_LT(rows, h);
        std::vector<uint8_t> clearBelow(size_t(w) * h * 4, 0);
        for (size_t p = 0; p < size_t(w) * size_t(rows); ++p) {
            std::copy_n(&noisy[p * 3], 3, &clearBelow[p * 4]);
            clearBelow[p * 4 + 3] = 255;
        }
        const std::string equal = workDir + "/equal.png";
        ASSERT_TRUE(writeImageFile(equal, clearBelow, w, h, 4));
        const ToolRun expected = render(equal, workDir + "/expected.png");
        ASSERT_EQ(expected.status, 0) << describe(expected);
        const RgbaPicture got = readPictureFileWithAlpha(workDir + "/drawn.png"),
                          want = readPictureFileWithAlpha(workDir + "/expected.png");
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        int differing = 0;
        for (size_t p = 0; p < got.pixels.size(); ++p) differing += got.pixels[p] == want.pixels[p] ? 0 : 1;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(RenderTool, FailsWithOneLineAndLeavesNoOutputBehind) {
    std::vector<std::string> allNames(std::begin(modeNames), std::end(modeNames));
    const FailureCase cases[] = {
        {"missing base", {"nothing.png", "BLEND", "OUT"}, 1, {"nothing.png"}},
        {"missing blend", {"BASE", "nothing.png", "OUT"}, 1, {"nothing.png"}},
        {"folder as base", {"FOLDER", "BLEND", "OUT"}, 1, {"folder"}},
        {"text as blend", {"BASE", "TEXT", "OUT"}, 1, {"notes.png"}},
        {"unknown mode", {"--mode", "Sparkle", "BASE", "BLEND", "OUT"}, 2, allNames},
        {"misspelt mode", {"--mode", "overlai", "BASE", "BLEND", "OUT"}, 2, {"'overlai'", "did you mean Overlay?"}},
        {"part of a mode's name", {"--mode", "dodge", "BASE", "BLEND", "OUT"}, 2, {"did you mean ColorDodge?"}},
        {"mode index 25", {"--mode", "25", "BASE", "BLEND", "OUT"}, 2, {"25"}},
        {"mode index 99", {"--mode", "99", "BASE", "BLEND", "OUT"}, 2, {"99"}},
        {"mix abc", {"--mix", "abc", "BASE", "BLEND", "OUT"}, 2, {"--mix", "abc"}},
        {"contrast 1e999", {"--contrast", "1e999", "BASE", "BLEND", "OUT"}, 2, {"--contrast"}},
        {"brightness nan", {"--brightness", "nan", "BASE", "BLEND", "OUT"}, 2, {"--brightness"}},
        {"mix with a tail", {"--mix", "0.5x", "BASE", "BLEND", "OUT"}, 2, {"--mix"}},
        {"contrast 6", {"--contrast", "6", "BASE", "BLEND", "OUT"}, 2, {"--contrast", "6"}},
        {"brightness -1.5", {"--brightness", "-1.5", "BASE", "BLEND", "OUT"}, 2, {"--brightness"}},
        {"cell width 0", {"--gallery", "--cell-width", "0", "BASE", "BLEND", "OUT"}, 2, {"--cell-width"}},
        {"cell width 1.5", {"--gallery", "--cell-width", "1.5", "BASE", "BLEND", "OUT"}, 2, {"--cell-width", "1.5"}},
        {"option without its value", {"BASE", "BLEND", "OUT", "--mode"}, 2, {"--mode"}},
        {"two file names", {"BASE", "BLEND"}, 2, {}},
        {"four file names", {"BASE", "BLEND", "OUT", "OUT"}, 2, {}},
        {"unknown option", {"--colour", "BASE", "BLEND", "OUT"}, 2, {"--colour"}},
        {"shaders folder without shaders", {"--shaders", "FOLDER", "BASE", "BLEND", "OUT"}, 1, {"shaders"}},
    };
    const std::string inputs = workDir + "/in";
    ASSERT_EQ(mkdir(inputs.c_str(), 0755), 0);
    writeGradient(inputs + "/base.png", 40, 30, 0);
    writeGradient(inputs + "/blend.png", 20, 20, 1);
    ASSERT_TRUE(writeFile(inputs + "/notes.png", "these are notes, not a picture\n"));
    ASSERT_EQ(mkdir((inputs + "/folder").c_str(), 0755), 0);

    // Each case twice: into an empty folder (nothing may appear there) and
    // over an OUT.png that is already there (it must stay as it was).
    const std::string earlier = readFile(inputs + "/base.png");
    for (const FailureCase& c : cases)
        for (bool outExists : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (outExists ? ", OUT.png there before" : ""));
            const std::string outDir = makeTempDir(), out = outDir + "/OUT.png";
            if (outExists) {
                ASSERT_TRUE(writeFile(out, earlier));
            }
            std::vector<std::string> args;
            for (const std::string& a : c.args) {
                if (a == "BASE") args.push_back(inputs + "/base.png");
                else if (a == "BLEND") args.push_back(inputs + "/blend.png");
                else if (a == "TEXT") args.push_back(inputs + "/notes.png");
                else if (a == "FOLDER") args.push_back(inputs + "/folder");
                else if (a == "OUT") args.push_back(out);
                else if (a == "nothing.png") args.push_back(inputs + "/nothing.png");
                else args.push_back(a);
            }
            ToolRun run = runTool(args, outDir);
            EXPECT_EQ(run.status, c.status) << describe(run);
            EXPECT_EQ(run.out, "");
            std::vector<std::string> lines = linesOf(run.err);
            ASSERT_EQ(lines.size(), 1u) << run.err;
            EXPECT_EQ(lines[0].rfind("quorvane-render: ", 0), 0u) << lines[0];
            for (const std::string& word : c.mentions) EXPECT_NE(lines[0].find(word), std::string::npos) << lines[0];
            if (outExists) {
                EXPECT_EQ(folderEntries(outDir), std::vector<std::string>{"OUT.png"});
                EXPECT_EQ(readFile(out), earlier) << "OUT.png was changed";
            } else {
                EXPECT_TRUE(folderEntries(outDir).empty()) << "left behind: " << *folderEntries(outDir).begin();
            }
        }
}

// The output is replaced whole, so an OUT that leads to one of the inputs
// under any name would destroy it: refused as a wrong command line before
// anything is read or written.
TEST_F(RenderTool, NeverReplacesAnInputUnderAnyOfItsNames) {
    const std::string in = workDir + "/in";
    ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
    writeGradient(in + "/base.png", 60, 40, 0);
    writeGradient(in + "/blend.png", 30, 30, 1);
    ASSERT_EQ(symlink("base.png", (in + "/base-link.png").c_str()), 0);
    ASSERT_EQ(link((in + "/blend.png").c_str(), (in + "/blend-hard.png").c_str()), 0);
    const std::string base = readFile(in + "/base.png"), blend = readFile(in + "/blend.png");
    const std::vector<std::string> entries = folderEntries(in);
    struct Case {
        const char* name;
        std::vector<std::string> args;  ///< relative to in/
        const char* role;                ///< the input the line names
    };
    const Case cases[] = {
        {"OUT is BASE", {"base.png", "blend.png", "base.png"}, "BASE"},
        {"OUT is BLEND", {"--mode", "multiply", "base.png", "blend.png", "blend.png"}, "BLEND"},
        {"OUT is BASE by another spelling", {"base.png", "blend.png", "../in/./base.png"}, "BASE"},
        {"OUT is a symbolic link to BASE", {"base.png", "blend.png", "base-link.png"}, "BASE"},
        {"OUT is a hard link of BLEND", {"base.png", "blend.png", "blend-hard.png"}, "BLEND"},
        {"BASE is a symbolic link to OUT", {"base-link.png", "blend.png", "base.png"}, "BASE"},
        {"a gallery over BASE", {"--gallery", "base.png", "blend.png", "base.png"}, "BASE"},
        {"a gallery over BLEND's hard link", {"--gallery", "base.png", "blend.png", "blend-hard.png"}, "BLEND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.args, in);
        EXPECT_EQ(run.status, 2) << describe(run);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("quorvane-render: OUT ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(std::string("same file as ") + c.role), std::string::npos) << lines[0];
        EXPECT_EQ(readFile(in + "/base.png"), base) << "BASE was changed";
        EXPECT_EQ(readFile(in + "/blend.png"), blend) << "BLEND was changed";
        EXPECT_EQ(folderEntries(in), entries) << "a file was added or taken away";
    }
    // The same names as outputs that are not inputs are written.
    const ToolRun run = runTool({"base.png", "blend.png", "out.png"}, in);
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(readFile(in + "/base.png"), base);
}

// The list spells mode 6 "Substract"; the usual spelling is taken for it,
// in any case, and the help says so.
TEST_F(RenderTool, TakesSubtractForTheModeTheListSpellsSubstract) {
    writeGradient(workDir + "/base.png", 60, 40, 0);
    writeGradient(workDir + "/blend.png", 30, 30, 1);
    std::string reference;
    for (const char* typed : {"Substract", "6", "Subtract", "SUBTRACT", "subtract"}) {
        SCOPED_TRACE(typed);
        const std::string out = workDir + "/" + typed + ".png";
        const ToolRun run = runTool({"--mode", typed, "base.png", "blend.png", out}, workDir);
        ASSERT_EQ(run.status, 0) << describe(run);
        const std::string bytes = readFile(out);
        ASSERT_FALSE(bytes.empty());
        if (reference.empty()) reference = bytes;
        EXPECT_EQ(bytes, reference) << "not the same picture as --mode Substract";
    }
    const ToolRun normal = runTool({"base.png", "blend.png", "normal.png"}, workDir);
    EXPECT_NE(readFile(workDir + "/normal.png"), reference) << "Subtract drew as Normal";
    EXPECT_NE(runTool({"--help"}, workDir).out.find("Subtract is taken for Substract"), std::string::npos);
}

TEST_F(RenderTool, AnOutputThatCannotBeWrittenFailsAfterDrawingAndLeavesNothing) {
    const std::string base = workDir + "/base.png", blend = workDir + "/blend.png";
    writeGradient(base, 40, 30, 0);
    writeGradient(blend, 20, 20, 1);
    const std::string parent = workDir + "/out-missing", out = parent + "/missing/OUT.png";
    ASSERT_EQ(mkdir(parent.c_str(), 0755), 0);
    ToolRun run = runTool({base, blend, out}, workDir);
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("quorvane-render: cannot write " + out + ": ", 0), 0u) << lines[0];
    EXPECT_TRUE(folderEntries(parent).empty());
}

// Another user's link planted in a shared folder (/tmp) that names one of
// the user's files, a named pipe, a device, a folder: none of them is
// replaced by a picture, and the run says why with the status of a wrong
// command line before anything is drawn. The user's own link there is
// followed. As root (the tests run as root), the planted link is given to
// the user nobody.
TEST_F(RenderTool, NeverWritesThroughAPlantedLinkNorOverAPipeADeviceOrAFolder) {
    ASSERT_EQ(geteuid(), 0u) << "making another user's link needs root";
    const std::string base = workDir + "/base.png", blend = workDir + "/blend.png";
    writeGradient(base, 40, 30, 0);
    writeGradient(blend, 20, 20, 1);
    const std::string shared = workDir + "/tmp", home = workDir + "/home", thesis = home + "/thesis.txt";
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_TRUE(writeFile(thesis, "my thesis"));
    ASSERT_EQ(symlink(thesis.c_str(), (shared + "/pic.png").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/pic.png").c_str(), 65534, 65534), 0);
    ASSERT_EQ(mkfifo((shared + "/pipe.png").c_str(), 0666), 0);
    ASSERT_EQ(mknod((home + "/null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
    ASSERT_EQ(symlink((home + "/null.png").c_str(), (shared + "/to-null.png").c_str()), 0);
    ASSERT_EQ(mkdir((home + "/folder.png").c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string out, says;
    };
    const Case cases[] = {
        {"another user's link", shared + "/pic.png",
         "it is a symbolic link of another user's in the shared folder " + shared + ", which is not followed"},
        {"a named pipe", shared + "/pipe.png", "it is a named pipe, not a file"},
        {"my link to a device", shared + "/to-null.png", "it leads to " + home + "/null.png, a device, not a file"},
        {"a folder", home + "/folder.png", "it is a folder, not a file"},
    };
    const std::vector<std::string> sharedBefore = folderEntries(shared), homeBefore = folderEntries(home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool({base, blend, c.out}, workDir);
        EXPECT_EQ(run.status, 2) << describe(run);
        EXPECT_EQ(run.err, "quorvane-render: cannot write " + c.out + ": " + c.says + "\n");
    }
    EXPECT_EQ(readFile(thesis), "my thesis");
    EXPECT_EQ(folderEntries(shared), sharedBefore);
    EXPECT_EQ(folderEntries(home), homeBefore);
    struct stat info;
    ASSERT_EQ(lstat((shared + "/pipe.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(lstat((home + "/null.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // A batch into the shared folder skips that picture alone, for the same
    // reason, and writes the others.
    ASSERT_EQ(mkdir((workDir + "/bases").c_str(), 0755), 0);
    writeGradient(workDir + "/bases/pic.png", 40, 30, 0);
    writeGradient(workDir + "/bases/other.png", 40, 30, 1);
    const ToolRun batch = runTool({"--blend", blend, "--out-dir", shared, workDir + "/bases/pic.png",
                                   workDir + "/bases/other.png"}, workDir);
    EXPECT_EQ(batch.status, 1) << describe(batch);
    EXPECT_NE(batch.err.find("cannot write " + shared + "/pic.png: it is a symbolic link of another user's"),
              std::string::npos) << batch.err;
    EXPECT_EQ(readFile(thesis), "my thesis");
    EXPECT_TRUE(exists(shared + "/other.png"));

    // The user's own link in the shared folder is followed, as the system
    // follows it.
    ASSERT_EQ(symlink((home + "/mine.png").c_str(), (shared + "/mine.png").c_str()), 0);
    const ToolRun own = runTool({base, blend, shared + "/mine.png"}, workDir);
    EXPECT_EQ(own.status, 0) << describe(own);
    EXPECT_EQ(readPictureFile(home + "/mine.png").width, 40);
}

TEST_F(RenderTool, WithoutOpenGlSaysSoInOneLine) {
    // With no EGL vendor library to be found the dispatch library has no
    // driver at all: the honest "no OpenGL" of a machine without Mesa.
    const std::string base = workDir + "/base.png", blend = workDir + "/blend.png";
    writeGradient(base, 40, 30, 0);
    writeGradient(blend, 20, 20, 1);
    ToolRun run = runTool({base, blend, workDir + "/OUT.png"}, workDir, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent"});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("quorvane-render: no OpenGL: ", 0), 0u) << lines[0];
    EXPECT_FALSE(exists(workDir + "/OUT.png"));
}

TEST_F(RenderTool, HelpPrintsTheUsageAndSucceeds) {
    ToolRun run = runTool({"--help"}, workDir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Usage: quorvane-render ", 0), 0u) << run.out;
    for (const char* option : {"--mode", "--mix", "--contrast", "--brightness", "--shaders", "--gallery", "--cell-width",
                               "--format", "--quality", "--lossless", "--compression", "--keep-alpha", "--blend",
                               "--out-dir", "--version"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_TRUE(folderEntries(workDir).empty());
}

// The blend options' lines are made from the controls' table: each names its
// range and the viewer's start value as the options always have.
TEST_F(RenderTool, HelpGivesEachBlendOptionItsRangeAndStartValue) {
    const std::string out = runTool({"--help"}, workDir).out;
    for (const char* line : {"  --contrast F       contrast, 0 to 5 (1)\n",
                             "  --brightness F     brightness, -1 to 1 (0)\n",
                             "  --mix F            blend mix, 0 to 1 (1)\n",
                             "  --mode NAME|INDEX  blend mode by name (any case) or number 0-24 (Normal)\n",
                             "  --gallery          all 25 modes in a 5 x 5 grid, each labelled\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

// --- The gallery --------------------------------------------------------------

// The label band below cell (column, row): black, with the name in white
// starting 4 px in, 8 px a letter.
void expectLabel(const RgbaPicture& gallery, int cellW, int cellH, int mode) {
    SCOPED_TRACE(modeNames[mode]);
    const int x0 = (mode % 5) * cellW, y0 = (mode / 5) * (cellH + labelBand) + cellH;
    int white = 0, other = 0, left = cellW, right = -1;
    for (int y = y0; y < y0 + labelBand; ++y)
        for (int x = x0; x < x0 + cellW; ++x) {
            const Rgba p = gallery.at(x, y);
            if (p == Rgba{255, 255, 255, 255}) {
                ++white;
                left = std::min(left, x - x0);
                right = std::max(right, x - x0);
            } else if (!(p == Rgba{0, 0, 0, 255})) {
                ++other;
            }
        }
    EXPECT_EQ(other, 0) << "pixels neither black nor white in the band";
    const int letters = int(std::strlen(modeNames[mode]));
    EXPECT_GT(white, letters * 8) << "too little text";
    EXPECT_GE(left, labelInset);
    EXPECT_LT(left, labelInset + glyphWidth);
    EXPECT_GE(right, labelInset + glyphWidth * (letters - 1)) << "the name is shorter than " << letters << " letters";
    EXPECT_LT(right, labelInset + glyphWidth * letters) << "the name is longer than " << letters << " letters";
}

TEST_F(RenderTool, GalleryHasFiveByFiveLabelledCellsAtTheDefaultCellSize) {
    const std::string base = workDir + "/base.png", blend = workDir + "/blend.png", out = workDir + "/gallery.png";
    writeGradient(base, 300, 200, 0);
    writeGradient(blend, 180, 120, 1);
    ToolRun run = runTool({"--gallery", base, blend, out}, workDir);
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    RgbaPicture gallery = readPictureFile(out);
    // 256 wide (the default), 171 high (200/300 of it, rounded), 18 for the name.
    const int cellW = 256, cellH = 171;
    ASSERT_EQ(gallery.width, cellW * 5);
    ASSERT_EQ(gallery.height, (cellH + labelBand) * 5);
    for (int mode = 0; mode < 25; ++mode) {
        expectLabel(gallery, cellW, cellH, mode);
        // The base is stretched over the whole cell: its last row and
        // column are drawn, not left in the background grey.
        const int x0 = (mode % 5) * cellW, y0 = (mode / 5) * (cellH + labelBand);
        int grey = 0;
        for (int x = x0; x < x0 + cellW; ++x) grey += gallery.at(x, y0 + cellH - 1) == Rgba{127, 127, 127, 255};
        for (int y = y0; y < y0 + cellH; ++y) grey += gallery.at(x0 + cellW - 1, y) == Rgba{127, 127, 127, 255};
        EXPECT_LT(grey, 20) << modeNames[mode] << ": the cell's edge shows the background";
    }
    // A small base is not enlarged: its own width is the default.
    const std::string small = workDir + "/small.png";
    writeGradient(small, 120, 60, 0);
    run = runTool({"--gallery", small, blend, out}, workDir);
    ASSERT_EQ(run.status, 0) << describe(run);
    gallery = readPictureFile(out);
    EXPECT_EQ(gallery.width, 120 * 5);
    EXPECT_EQ(gallery.height, (60 + labelBand) * 5);
}

// A panorama past the card's side limit makes a gallery too, each cell
// the picture shrunk (here, the blend mixed out, its columns' bytes).
TEST_F(RenderTool, GalleryOfAPanoramaPastTheCardsSideLimit) {
    const std::string big = workDir + "/big.png", blend = workDir + "/blend.png", out = workDir + "/gallery.png";
    const int w = 17000, h = 400;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.insert(pixels.end(), {uint8_t(x), uint8_t(x >> 8), 90});
    ASSERT_TRUE(writeImageFile(big, pixels, w, h, 3));
    writeGradient(blend, 64, 64, 1);
    const ToolRun run = runTool({"--gallery", "--cell-width", "850", "--mix", "0", big, blend, out}, workDir);
    ASSERT_EQ(run.status, 0) << describe(run);
    const RgbaPicture gallery = readPictureFile(out);
    ASSERT_EQ(gallery.width, 850 * 5);
    ASSERT_EQ(gallery.height, (20 + labelBand) * 5);
    for (int x = 10; x < 850; x += 40) EXPECT_NEAR(gallery.at(x, 10).g, int((x + 0.5) * 20) >> 8, 1) << "column " << x;
}

TEST_F(RenderTool, EachGalleryCellIsTheSingleRenderOfItsMode) {
    // A base as wide as the cell is drawn at its own size in every cell, so
    // each cell must be exactly what a single render of that mode gives.
    const std::string base = workDir + "/base.png", blend = workDir + "/blend.png", out = workDir + "/gallery.png";
    writeGradient(base, 200, 100, 0);
    writeGradient(blend, 130, 70, 1);
    const std::vector<std::string> params = {"--mix", "0.8", "--contrast", "1.25", "--brightness", "-0.1"};
    std::vector<std::string> args = {"--gallery", "--cell-width", "200"};
    args.insert(args.end(), params.begin(), params.end());
    args.insert(args.end(), {base, blend, out});
    ToolRun run = runTool(args, workDir);
    ASSERT_EQ(run.status, 0) << describe(run);
    RgbaPicture gallery = readPictureFile(out);
    ASSERT_EQ(gallery.width, 1000);
    ASSERT_EQ(gallery.height, (100 + labelBand) * 5);
    for (int mode = 0; mode < 25; ++mode) {
        SCOPED_TRACE(modeNames[mode]);
        const std::string single = workDir + "/" + modeNames[mode] + ".png";
        args = {"--mode", modeNames[mode]};
        args.insert(args.end(), params.begin(), params.end());
        args.insert(args.end(), {base, blend, single});
        run = runTool(args, workDir);
        ASSERT_EQ(run.status, 0) << describe(run);
        RgbaPicture one = readPictureFile(single);
        ASSERT_EQ(one.width, 200);
        ASSERT_EQ(one.height, 100);
        int differing = 0;
        std::string first;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const Rgba a = one.at(x, y), b = gallery.at((mode % 5) * 200 + x, (mode / 5) * 118 + y);
                if (a == b) continue;
                if (differing++ == 0) {
                    std::ostringstream where;
                    where << "(" << x << ", " << y << ") single " << a << " cell " << b;
                    first = where.str();
                }
            }
        EXPECT_EQ(differing, 0) << "first " << first;
        expectLabel(gallery, 200, 100, mode);
    }
}

// --- Headless -----------------------------------------------------------------

TEST_F(RenderTool, NeedsNeitherGlutNorX11Directly) {
    // Every run above has no DISPLAY; this checks the link, so that the tool
    // also starts where those libraries are not installed.
    const ProcessOutput listing = runCaptured({"readelf", "-d", binaryPath("quorvane-render")});
    ASSERT_EQ(listing.status, 0) << listing.out;
    const std::string needed = listing.out;
    ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
    for (const char* library : {"libglut", "libX11", "libGLX", "libGLU"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " is linked:\n" << needed;
    EXPECT_NE(needed.find("libEGL"), std::string::npos) << needed;
}

}  // namespace
