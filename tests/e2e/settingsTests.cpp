// The whole program end to end: file picks, sliders and the blend-mode list
// change the blended picture; "save" and "restore" keep the panel's values in
// data/controlPanelSettings.xml; bad settings files are harmless at start and
// on restore. The real binary in its own data folder on a private virtual
// display, real clicks through xdotool, its standard output, its settings
// file and screenshots checked.
//
// The pictures are the test's own, with flat halves of known colours, so the
// expected pixels follow from the shader's formula:
//   c = base + (B(base, blend) - base) * blendMix
//   out = clamp((c - 0.5) * contrast + 0.5 + brightness, 0, 1)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "savedSettings.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* startWarning = "WARNING: this program may take a while to load";
constexpr const char* groupLine = "creating PANEL_EVENT_0";
constexpr const char* loadError = "OF_ERROR: Could not load controlPanelSettings.xml.";
constexpr const char* saveError = "OF_ERROR: Could not save controlPanelSettings.xml.";

// --- The pictures ------------------------------------------------------------------

struct Colour {
    int r, g, b;
};
/// A 120 x 80 picture, its left half one colour and its right half another.
struct Picture {
    const char* file;
    Colour left, right;
};
constexpr int pictureW = 120, pictureH = 80;
// Listed in name order: rows 0, 1 and 2 of both choosers.
const Picture pictureA{"a.png", {200, 100, 40}, {60, 180, 240}};
const Picture pictureB{"b.png", {128, 64, 192}, {250, 20, 100}};
const Picture pictureC{"c.png", {30, 220, 90}, {170, 170, 10}};

struct Params {
    double contrast = 1, brightness = 0, blendMix = 1;
    int mode = 0;  // 0 Normal, 3 Multiply, 24 Phoenix
};

double blendChannel(int mode, double a, double b) {
    if (mode == 3) return a * b;
    if (mode == 24) return 1.0 - std::abs(a - b);
    return b;
}

/// What one channel should show, 0 to 255, and how far off it may be: 2 plus
/// what `contrastSlack` (the uncertainty of the contrast) makes of this value.
double expectedChannel(const Params& p, int base, int blend, double contrastSlack, double& tolerance) {
    double a = base / 255.0, b = blend / 255.0;
    double c = a + (blendChannel(p.mode, a, b) - a) * p.blendMix;
    tolerance = 2.0 + contrastSlack * std::abs(c - 0.5) * 255.0;
    return std::clamp((c - 0.5) * p.contrast + 0.5 + p.brightness, 0.0, 1.0) * 255.0;
}

bool nearColour(const Rgba& p, const Colour& c, int tolerance = 3) { return near(p, c.r, c.g, c.b, tolerance); }

// --- The fixture -------------------------------------------------------------------

class Settings : public ViewerTest {
protected:
    std::string settingsPath = workDir + "/data/controlPanelSettings.xml";

    /// The bundled shaders and readme with the three test pictures instead
    /// of the bundled ones.
    void prepareData() {
        ASSERT_NO_FATAL_FAILURE(copyData(false));
        for (const Picture* p : {&pictureA, &pictureB, &pictureC}) {
            writePicture(p->file, pictureW, pictureH, [p](int x, int) {
                const Colour& c = x < pictureW / 2 ? p->left : p->right;
                return Rgba{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
            });
        }
    }

    /// Starts the viewer in the prepared folder and hides the readme overlay.
    void start() {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
    }

    /// Empty when the blended picture shows `base` and `blend` blended by
    /// `p`, else what is wrong. Samples the middle and a corner of each half.
    std::string pictureMismatch(const Params& p, const Picture& base, const Picture& blend,
                                double contrastSlack = 0) const {
        struct Spot {
            int x, y;
            bool left;
        };
        const Spot spots[] = {{3, 3, true}, {30, 40, true}, {90, 40, false}, {pictureW - 4, pictureH - 4, false}};
        std::string wrong;
        for (const Spot& s : spots) {
            const Colour& a = s.left ? base.left : base.right;
            const Colour& b = s.left ? blend.left : blend.right;
            Rgba got = at(baseX + s.x, baseY + s.y);
            const int have[] = {got.r, got.g, got.b}, as[] = {a.r, a.g, a.b}, bs[] = {b.r, b.g, b.b};
            for (int ch = 0; ch < 3; ++ch) {
                double tolerance = 0, want = expectedChannel(p, as[ch], bs[ch], contrastSlack, tolerance);
                if (std::abs(have[ch] - want) > tolerance) {
                    wrong += "at (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ") " + describe(got) +
                             ", channel " + std::to_string(ch) + " should be " + std::to_string(want) + "; ";
                    break;
                }
            }
        }
        return wrong;
    }
    /// Empty when the thumbnail at `x0` shows `picture` stretched to 150 x 150.
    std::string thumbnailMismatch(int x0, const Picture& picture) const {
        Rgba left = at(x0 + thumbSide / 4, thumbY + thumbSide / 2), right = at(x0 + thumbSide * 3 / 4, thumbY + thumbSide / 2);
        if (nearColour(left, picture.left) && nearColour(right, picture.right)) return "";
        return std::string(picture.file) + " wanted, the halves show " + describe(left) + " and " + describe(right);
    }

    /// Waits until the picture shows what `p` makes of base and blend.
    void expectPicture(const std::string& name, const Params& p, const Picture& base, const Picture& blend,
                       double contrastSlack = 0) {
        grab(name, [&] { return pictureMismatch(p, base, blend, contrastSlack).empty(); });
        EXPECT_EQ(pictureMismatch(p, base, blend, contrastSlack), "") << name;
    }

    /// A double click on row `row` of "Blend Chooser" until the blend
    /// thumbnail shows `picture`. The two presses must reach the program
    /// within 500 ms of each other by its clock; a very busy machine can
    /// stretch the gap, so a missed pair is tried again after a pause long
    /// enough not to pair with the previous click.
    void pickBlend(int row, const Picture& picture) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) pauseMs(700);
            doubleClick(blendRowsX + 60, listY + row * rowH + 7, 120);
            grab("blend-picked", [&] { return thumbnailMismatch(blendThumbX, picture).empty(); });
            if (thumbnailMismatch(blendThumbX, picture).empty()) return;
        }
        ADD_FAILURE() << "the double click on row " << row << " did not pick " << picture.file << ": "
                      << thumbnailMismatch(blendThumbX, picture);
    }

    /// The contrast a click at `x` on the bar gives.
    static double contrastAt(int x) { return 5.0 * (x - barX) / barW; }
    /// How far that may be off: one pixel of the bar.
    static constexpr double clickSlack = 5.0 / barW;

    /// Once the picture shows, waits until the frames after it are shown and
    /// compares all of standard output with `expected`.
    void expectOutput(const std::vector<std::string>& expected) {
        EXPECT_TRUE(settle()) << "the viewer's frames did not come to rest";
        EXPECT_EQ(app->stdoutLines(), expected);
    }
};

}  // namespace

// --- Start and the controls --------------------------------------------------------

TEST_F(Settings, AStartWithEveryDataFileInPlacePrintsExactlyTheWarningAndTheEventGroupLine) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_NO_FATAL_FAILURE(start());
    expectPicture("start-picture", Params{}, pictureA, pictureB);
    EXPECT_EQ(thumbnailMismatch(baseThumbX, pictureA), "");
    EXPECT_EQ(thumbnailMismatch(blendThumbX, pictureB), "");
    expectOutput({startWarning, groupLine});
    quit();
}

TEST_F(Settings, ADoubleClickInTheBlendChooserPutsThatPictureInTheThumbnailAndTheBlend) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_NO_FATAL_FAILURE(start());
    expectPicture("start-picture", Params{}, pictureA, pictureB);
    pickBlend(2, pictureC);
    // Normal at full mix: the base's area shows the picked picture.
    expectPicture("blend-c", Params{}, pictureA, pictureC);
    EXPECT_EQ(thumbnailMismatch(baseThumbX, pictureA), "") << "the base stays";
    // Back to row 0: the blend is now the same picture as the base.
    pauseMs(700);
    pickBlend(0, pictureA);
    expectPicture("blend-a", Params{}, pictureA, pictureA);
}

TEST_F(Settings, AClickOnTheContrastBarChangesThePictureAsTheFormulaSays) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_NO_FATAL_FAILURE(start());
    expectPicture("start-picture", Params{}, pictureA, pictureB);
    struct Case {
        int x;
    };
    // Contrast 2, 0.5 and 4.5 (a fraction of 5 per pixel along the bar).
    for (const Case c : {Case{barX + 72}, Case{barX + 18}, Case{barX + 162}}) {
        click(c.x, barMidY);
        Params p;
        p.contrast = contrastAt(c.x);
        expectPicture("contrast-" + std::to_string(c.x - barX), p, pictureA, pictureB, clickSlack);
    }
}

TEST_F(Settings, ChoosingMultiplyInTheBlendmodeListShowsTheMultiplyBlend) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_NO_FATAL_FAILURE(start());
    expectPicture("start-picture", Params{}, pictureA, pictureB);
    click(500, dropY + 7);
    // Open: the rows reach down over the tab.
    grab("dropdown-open", [&] { return !isGrey(at(500, dropY + 24 * rowH + 7), tabGrey); });
    click(500, dropY + 3 * rowH + 7);
    Params multiply;
    multiply.mode = 3;
    expectPicture("multiply", multiply, pictureA, pictureB);
    EXPECT_TRUE(isGrey(at(500, dropY + 24 * rowH + 7), tabGrey)) << "the list folds after the choice";
}

// --- Save, restore and restart -------------------------------------------------------

TEST_F(Settings, SaveWritesTheExactFileAndRestoreBringsTheSavedValueAndPictureBack) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_FALSE(fs::exists(settingsPath));
    click(saveX, buttonY);
    for (int i = 0; i < 100 && !fs::exists(settingsPath); ++i) pauseMs(50);
    EXPECT_EQ(readFile(settingsPath), settingsText("1.000000")) << "the start values, as saved";

    click(barX + 72, barMidY);
    Params changed;
    changed.contrast = contrastAt(barX + 72);
    expectPicture("contrast-changed", changed, pictureA, pictureB, clickSlack);
    click(restoreX, buttonY);
    expectPicture("restored", Params{}, pictureA, pictureB);
    // The slider's fill is back at a fifth of the bar.
    EXPECT_TRUE(isGrey(at(barX + 34, barMidY), 64)) << describe(at(barX + 34, barMidY));
    EXPECT_FALSE(isGrey(at(barX + 40, barMidY), 64)) << describe(at(barX + 40, barMidY));
    EXPECT_EQ(readFile(settingsPath), settingsText("1.000000")) << "restore does not write";
    expectOutput({startWarning, groupLine});
}

TEST_F(Settings, AStartWithBlendmodeThreeInTheFileShowsMultiply) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_TRUE(writeFile(settingsPath, settingsText("1.000000", "0.000000", "1.000000", "3.000000")));
    ASSERT_NO_FATAL_FAILURE(start());
    Params multiply;
    multiply.mode = 3;
    expectPicture("multiply-from-file", multiply, pictureA, pictureB);
    // The label reads "Blendmode 3" and the closed box "Multiply", as when
    // row 3 is chosen by hand: the same pixels as after choosing it again.
    auto labelAndBox = [&] {
        std::vector<Rgba> pixels;
        for (int x = dropX; x < dropX + 180; ++x)
            for (int y = dropY - 18; y < dropY + rowH; ++y) pixels.push_back(at(x, y));
        return pixels;
    };
    const std::vector<Rgba> fromFile = labelAndBox();
    click(500, dropY + 7);
    grab("dropdown-open", [&] { return !isGrey(at(500, dropY + 24 * rowH + 7), tabGrey); });
    click(500, dropY + 3 * rowH + 7);
    grab("multiply-chosen", [&] { return isGrey(at(500, dropY + 24 * rowH + 7), tabGrey); });
    EXPECT_TRUE(fromFile == labelAndBox()) << "\"Blendmode 3\" and \"Multiply\" should show from the start";
    EXPECT_EQ(pictureMismatch(multiply, pictureA, pictureB), "");
    expectOutput({startWarning, groupLine});
}

TEST_F(Settings, AFileWhoseAttributeValueHoldsAGreaterThanSignIsReadAtStart) {
    // Well formed XML, as another tool may write it: the values still count.
    ASSERT_NO_FATAL_FAILURE(prepareData());
    std::string text = settingsText("1.000000", "0.000000", "1.000000", "3.000000");
    const std::string plain = "<SHADER_BLENDMODE>";
    text.replace(text.find(plain), plain.size(), "<SHADER_BLENDMODE note=\"3 > 2\">");
    ASSERT_TRUE(writeFile(settingsPath, text));
    ASSERT_NO_FATAL_FAILURE(start());
    Params multiply;
    multiply.mode = 3;
    expectPicture("multiply-from-file-with-attribute", multiply, pictureA, pictureB);
    expectOutput({startWarning, groupLine});
}

TEST_F(Settings, ARestartKeepsTheSavedSliderValuesButShowsThePicturesOfRowsZeroAndOne) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_NO_FATAL_FAILURE(start());
    pickBlend(2, pictureC);
    click(barX + 72, barMidY);
    Params changed;
    changed.contrast = contrastAt(barX + 72);
    expectPicture("before-save", changed, pictureA, pictureC, clickSlack);
    click(saveX, buttonY);
    for (int i = 0; i < 100 && !fs::exists(settingsPath); ++i) pauseMs(50);
    double saved = savedValue(readFile(settingsPath), "SHADER_CONTRAST");
    EXPECT_NEAR(saved, changed.contrast, clickSlack);
    quit();

    ASSERT_NO_FATAL_FAILURE(start());
    Params restarted;
    restarted.contrast = saved;
    expectPicture("after-restart", restarted, pictureA, pictureB);
    EXPECT_EQ(thumbnailMismatch(baseThumbX, pictureA), "");
    EXPECT_EQ(thumbnailMismatch(blendThumbX, pictureB), "") << "file picks are not kept";
    quit();
}

TEST_F(Settings, ASaveWithAFolderInTheFilesPlaceReportsTheErrorAndKeepsRunning) {
    ASSERT_NO_FATAL_FAILURE(prepareData());
    ASSERT_TRUE(fs::create_directory(settingsPath));
    ASSERT_TRUE(writeFile(settingsPath + "/keep.txt", "mine"));
    ASSERT_NO_FATAL_FAILURE(start());
    expectPicture("start-picture", Params{}, pictureA, pictureB);
    click(saveX, buttonY);
    EXPECT_TRUE(app->waitForLine(saveError, 5000));
    expectOutput({startWarning, groupLine, saveError});
    EXPECT_TRUE(fs::is_directory(settingsPath));
    EXPECT_EQ(readFile(settingsPath + "/keep.txt"), "mine");
    // No temporary file is left beside it.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(workDir + "/data")) entries.push_back(entry.path().filename());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"controlPanelSettings.xml", "images", "readme.txt", "shaders"}));
    // Still drawing and answering the mouse.
    click(barX + 72, barMidY);
    Params changed;
    changed.contrast = contrastAt(barX + 72);
    expectPicture("after-failed-save", changed, pictureA, pictureB, clickSlack);
    quit();
}

// --- Bad settings files --------------------------------------------------------------

namespace {

/// A settings file that would set contrast 3 if it were read.
std::string readableContrastThree() { return settingsText("3.000000"); }

struct BadFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool loadable;          // false: refused, with the error line on restore
    Params atStart;         // what the start shows
    Params afterRestore;    // after restoring it over the good file's values
};

void writeBytes(const std::string& path, const std::string& bytes) { ASSERT_TRUE(writeFile(path, bytes)); }

std::string garbage() {
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += char(state >> 24);
    }
    return bytes;
}

std::string deeplyNested() {
    std::string text = readableContrastThree();
    for (int i = 0; i < 100000; ++i) text += "<a>";
    for (int i = 0; i < 100000; ++i) text += "</a>";
    return text;
}

std::string overOneMebibyte() { return readableContrastThree() + "<!--" + std::string(1100000, 'x') + "-->\n"; }

// The good file restored first: contrast 0.5 and Multiply.
const std::string goodFile = settingsText("0.500000", "0.000000", "1.000000", "3.000000");
const Params good{0.5, 0, 1, 3};

Params contrast(double c) { return Params{c, 0, 1, 0}; }
Params mode(int m, double c = 1) { return Params{c, 0, 1, m}; }
Params mix(double m) { return Params{1, 0, m, 0}; }

const BadFile badFiles[] = {
    {"missing", [](const std::string&) {}, false, Params{}, good},
    {"empty", [](const std::string& p) { writeBytes(p, ""); }, false, Params{}, good},
    {"binary", [](const std::string& p) { writeBytes(p, garbage()); }, false, Params{}, good},
    // Cut in the second element: at start the values of the whole elements
    // before the cut apply, as the parser leaves them; a restore refuses it.
    {"truncated", [](const std::string& p) { writeBytes(p, readableContrastThree().substr(0, 80)); }, false, contrast(3), good},
    {"folder", [](const std::string& p) { fs::create_directory(p); }, false, Params{}, good},
    {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false, Params{}, good},
    {"deeplyNested", [](const std::string& p) { writeBytes(p, deeplyNested()); }, false, Params{}, good},
    {"overOneMebibyte", [](const std::string& p) { writeBytes(p, overOneMebibyte()); }, false, Params{}, good},
    {"contrast1e999", [](const std::string& p) { writeBytes(p, settingsText("1e999")); }, true, contrast(5), contrast(5)},
    {"contrastMinus1e999", [](const std::string& p) { writeBytes(p, settingsText("-1e999")); }, true, contrast(0), contrast(0)},
    {"contrast1e30", [](const std::string& p) { writeBytes(p, settingsText("1e30")); }, true, contrast(5), contrast(5)},
    {"contrastInf", [](const std::string& p) { writeBytes(p, settingsText("inf")); }, true, contrast(5), contrast(5)},
    {"contrastMinusInf", [](const std::string& p) { writeBytes(p, settingsText("-inf")); }, true, contrast(0), contrast(0)},
    // A NaN leaves the value as it was; the rest of the file still applies.
    {"contrastNan", [](const std::string& p) { writeBytes(p, settingsText("nan")); }, true, contrast(1), contrast(0.5)},
    {"blendModeNan", [](const std::string& p) { writeBytes(p, settingsText("1.000000", "0.000000", "1.000000", "nan")); },
     true, mode(0), mode(3)},
    {"blendMode1e999", [](const std::string& p) { writeBytes(p, settingsText("1.000000", "0.000000", "1.000000", "1e999")); },
     true, mode(24), mode(24)},
    {"blendMixMinusInf", [](const std::string& p) { writeBytes(p, settingsText("1.000000", "0.000000", "-inf")); }, true,
     mix(0), mix(0)},
};

void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

class BadSettingsFile : public Settings, public ::testing::WithParamInterface<BadFile> {};

}  // namespace

// Started with the bad file, then the good one restored, then the bad one
// restored over it.
TEST_P(BadSettingsFile, NeitherStopsNorStallsTheProgramAndKeepsEveryValueInRange) {
    const BadFile& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepareData());
    c.make(settingsPath);
    ASSERT_NO_FATAL_FAILURE(start());
    expectPicture("start", c.atStart, pictureA, pictureB);
    expectOutput({startWarning, groupLine});

    fs::remove_all(settingsPath);
    ASSERT_TRUE(writeFile(settingsPath, goodFile));
    click(restoreX, buttonY);
    expectPicture("good-restored", good, pictureA, pictureB);

    fs::remove_all(settingsPath);
    c.make(settingsPath);
    click(restoreX, buttonY);
    if (c.loadable) {
        expectPicture("bad-restored", c.afterRestore, pictureA, pictureB);
        expectOutput({startWarning, groupLine});
        // The values themselves, as a save writes them.
        fs::remove_all(settingsPath);
        click(saveX, buttonY);
        for (int i = 0; i < 100 && !fs::exists(settingsPath); ++i) pauseMs(50);
        const std::string saved = readFile(settingsPath);
        EXPECT_DOUBLE_EQ(savedValue(saved, "SHADER_CONTRAST"), c.afterRestore.contrast) << saved;
        EXPECT_DOUBLE_EQ(savedValue(saved, "SHADER_BRIGHTNESS"), c.afterRestore.brightness) << saved;
        EXPECT_DOUBLE_EQ(savedValue(saved, "SHADER_BLENDMIX"), c.afterRestore.blendMix) << saved;
        EXPECT_DOUBLE_EQ(savedValue(saved, "SHADER_BLENDMODE"), c.afterRestore.mode) << saved;
    } else {
        EXPECT_TRUE(app->waitForLine(loadError, 5000));
        expectOutput({startWarning, groupLine, loadError});
        grab("bad-refused");
        EXPECT_EQ(pictureMismatch(good, pictureA, pictureB), "") << "nothing changes on screen";
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(Settings, BadSettingsFile, ::testing::ValuesIn(badFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });
