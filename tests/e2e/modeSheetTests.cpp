// The sheet of every blend mode (key g) end to end: the real viewer on a
// private virtual display, real keys and clicks, screenshots compared with
// what quorvane-render's gallery and single renders make of the same two
// pictures: the 25 labelled cells as the gallery draws them, a click that
// chooses a mode as the drop-down does, a double click that shows it alone,
// the cells following the sliders, the pictures and the shader files, and
// the export of the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "savedSettings.h"
#include "toolRun.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

// The test's pictures: a 300 x 200 base (so a cell of the 630-pixel-wide
// area is 126 x 84, the base reduced once on the card) and a smaller blend,
// both smooth, so that a sample a hair off shifts a colour by a step at most.
constexpr int baseW = 300, baseH = 200, blendW = 240, blendH = 160;
constexpr int cellW = 126, cellH = 84, labelH = 18, pitchY = cellH + labelH;
constexpr int modes = 25, columns = 5;
/// The outline round the chosen cell is this wide, inside the cell.
constexpr int outline = 2;
/// From one slider's bar to the next.
constexpr int sliderGap = 44;

Rgba baseColour(int x, int y) {
    return {uint8_t(x * 255 / (baseW - 1)), uint8_t(y * 255 / (baseH - 1)), uint8_t(60 + (x + y) / 5), 255};
}
Rgba blendColour(int x, int y) {
    return {uint8_t(255 - y * 255 / (blendH - 1)), uint8_t(x * 255 / (blendW - 1)), 40, 255};
}

int cellX(int mode) { return baseX + (mode % columns) * cellW; }
int cellY(int mode) { return baseY + (mode / columns) * pitchY; }

bool pink(const Rgba& p) { return p.r > 150 && p.g < 80 && p.b > 60 && p.b < 200; }  // the label colour 255, 0, 128
bool white(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }

int channelGap(const Rgba& a, const Rgba& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class ModeSheet : public ViewerTest {
protected:
    ModeSheet() { settleMs = 250; }

    std::string basePath = workDir + "/data/images/a.png", blendPath = workDir + "/data/images/b.png";

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyData(false));
        ASSERT_NO_FATAL_FAILURE(writePicture("a.png", baseW, baseH, baseColour));
        ASSERT_NO_FATAL_FAILURE(writePicture("b.png", blendW, blendH, blendColour));
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
    }

    /// What quorvane-render makes of the two pictures with these options,
    /// with the shaders the viewer reads.
    RgbaPicture rendered(std::vector<std::string> options, const std::string& name) {
        const std::string out = workDir + "/" + name + ".png";
        options.insert(options.end(), {"--shaders", workDir + "/data/shaders", basePath, blendPath, out});
        const ToolRun run = runTool(options, workDir);
        EXPECT_EQ(run.status, 0) << describe(run);
        return readPictureFile(out);
    }
    RgbaPicture gallery(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--gallery", "--cell-width", std::to_string(cellW)});
        return rendered(options, "gallery");
    }

    /// The sheet shows: the last cell's name band is black right of its text.
    bool sheetShown() const { return isGrey(at(cellX(24) + cellW - 8, cellY(24) + cellH + 9), 0, 0); }
    /// The single picture shows: below the picture lies the background where
    /// the sheet has its third row.
    bool singleShown() const {
        return isGrey(at(cellX(10) + 20, cellY(10) + 20), backgroundGrey, 0) && !sheetShown();
    }
    /// Pixels of the outline colour on the left edge of `mode`'s cell.
    int outlinePixels(int mode) const {
        int n = 0;
        for (int y = cellY(mode); y < cellY(mode) + pitchY; ++y) n += near(at(cellX(mode), y), 255, 0, 128, 8);
        return n;
    }
    bool outlined(int mode) const { return outlinePixels(mode) > pitchY - 4; }

    /// Pixels of the screen's cell of `mode` (inside the outline's reach)
    /// more than `tolerance` from the gallery's.
    int cellDifferences(const RgbaPicture& reference, int mode, int tolerance, std::string& first) const {
        int count = 0;
        const int gx = (mode % columns) * cellW, gy = (mode / columns) * pitchY;
        for (int y = outline; y < pitchY - outline; ++y)
            for (int x = outline; x < cellW - outline; ++x) {
                const Rgba want = reference.at(gx + x, gy + y), got = at(cellX(mode) + x, cellY(mode) + y);
                if (channelGap(want, got) <= tolerance) continue;
                if (count++ == 0) {
                    std::ostringstream where;
                    where << "(" << x << ", " << y << ") screen " << got << " gallery " << want;
                    first = where.str();
                }
            }
        return count;
    }
    /// The single picture on screen against a single render.
    int pictureDifferences(const RgbaPicture& reference, int tolerance) const {
        int count = 0;
        for (int y = 0; y < baseH; ++y)
            for (int x = 0; x < baseW; ++x) count += channelGap(reference.at(x, y), at(baseX + x, baseY + y)) > tolerance;
        return count;
    }
    /// The middle of each cell's picture, mode by mode.
    std::vector<Rgba> cellMiddles() const {
        std::vector<Rgba> out;
        for (int mode = 0; mode < modes; ++mode) out.push_back(at(cellX(mode) + cellW / 2, cellY(mode) + cellH / 2));
        return out;
    }
    /// The pictures of every cell as the last grab took them.
    std::vector<Rgba> cellPixels() const {
        std::vector<Rgba> out;
        for (int mode = 0; mode < modes; ++mode)
            for (int y = outline; y < cellH; ++y)
                for (int x = outline; x < cellW - outline; ++x) out.push_back(at(cellX(mode) + x, cellY(mode) + y));
        return out;
    }
    /// Whether in every cell at least a tenth of the picture changed by more
    /// than a few steps from `from` (cellPixels before).
    bool everyCellChanged(const std::vector<Rgba>& from) const {
        const std::vector<Rgba> now = cellPixels();
        if (now.size() != from.size()) return false;
        const size_t perCell = now.size() / modes;
        for (size_t cell = 0; cell < size_t(modes); ++cell) {
            size_t changed = 0;
            for (size_t i = cell * perCell; i < (cell + 1) * perCell; ++i) changed += channelGap(now[i], from[i]) > 4;
            if (changed * 10 < perCell) return false;
        }
        return true;
    }
    /// The label colour in the closed drop-down's box: its text's shape.
    std::vector<bool> dropDownText() const {
        std::vector<bool> mask;
        for (int y = dropY + 1; y < dropY + rowH - 1; ++y)
            for (int x = dropX + 2; x < dropX + dropW - 10; ++x) mask.push_back(pink(at(x, y)));
        return mask;
    }
    /// The white text in the status strip at the area's bottom.
    std::vector<bool> stripText() const {
        std::vector<bool> mask;
        for (int y = 720 - 18; y < 720; ++y)
            for (int x = baseX; x < baseX + 200; ++x) mask.push_back(white(at(x, y)));
        return mask;
    }
};

int countOf(const std::vector<bool>& mask) { return int(std::count(mask.begin(), mask.end(), true)); }

}  // namespace

TEST_F(ModeSheet, GShowsEveryModeLabelledAsTheGalleryDrawsItAndGAgainTheSinglePicture) {
    const RgbaPicture reference = gallery();
    ASSERT_EQ(reference.width, cellW * columns);
    ASSERT_EQ(reference.height, pitchY * 5);
    key("g");
    grab("sheet", [&] { return sheetShown(); });
    ASSERT_TRUE(sheetShown()) << "see " << workDir;
    for (int mode = 0; mode < modes; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // Its name in white on the black band below it.
        int lettering = 0;
        for (int y = cellY(mode) + cellH; y < cellY(mode) + pitchY; ++y)
            for (int x = cellX(mode); x < cellX(mode) + cellW; ++x) lettering += white(at(x, y));
        EXPECT_GT(lettering, 20);
        std::string first;
        EXPECT_EQ(cellDifferences(reference, mode, 2, first), 0) << "first " << first << "; see " << workDir;
    }
    // The cell of the mode in use (Normal) is outlined, no other.
    EXPECT_TRUE(outlined(0));
    EXPECT_EQ(outlinePixels(3), 0);

    key("g");
    grab("single", [&] { return singleShown(); });
    ASSERT_TRUE(singleShown());
    EXPECT_EQ(pictureDifferences(rendered({"--mode", "Normal"}, "normal"), 2), 0) << "see " << workDir;
    quit();
}

TEST_F(ModeSheet, AClickChoosesAModeAsTheDropDownDoesAndADoubleClickShowsItAlone) {
    // "Multiply", as the drop-down's open list writes it in its row 3; the
    // list folded again without a choice.
    click(500, dropY + 7);
    grab("list-open", [&] { return isGrey(at(500, dropY + (dropRows - 1) * rowH + 7), 40, 3); });
    std::vector<bool> multiply;
    for (int y = dropY + 3 * rowH + 1; y < dropY + 4 * rowH - 1; ++y)
        for (int x = dropX + 2; x < dropX + dropW - 10; ++x) multiply.push_back(pink(at(x, y)));
    ASSERT_GT(countOf(multiply), 20);
    click(500, 650);
    grab("list-folded", [&] { return isGrey(at(500, dropY + (dropRows - 1) * rowH + 7), tabGrey); });
    const std::vector<bool> normal = dropDownText();
    ASSERT_NE(normal, multiply);

    key("g");
    grab("sheet", [&] { return sheetShown() && outlined(0); });
    // The pointer over a cell names it in the status strip; over another,
    // the other name.
    move(cellX(3) + 60, cellY(3) + 40);
    grab("hover-multiply", [&] { return countOf(stripText()) > 20; });
    const std::vector<bool> multiplyName = stripText();
    EXPECT_GT(countOf(multiplyName), 20) << "no name in the strip; see " << workDir;
    move(cellX(24) + 60, cellY(24) + 40);
    grab("hover-phoenix", [&] { return countOf(stripText()) > 20 && stripText() != multiplyName; });
    EXPECT_NE(stripText(), multiplyName);

    // A click on the Multiply cell: the drop-down reads Multiply, the
    // outline moves, and save stores mode 3.
    click(cellX(3) + 60, cellY(3) + 40);
    grab("chose-multiply", [&] { return dropDownText() == multiply && outlined(3); });
    EXPECT_EQ(dropDownText(), multiply) << "the drop-down does not read Multiply; see " << workDir;
    EXPECT_TRUE(outlined(3));
    EXPECT_EQ(outlinePixels(0), 0);
    click(saveX, buttonY);
    const std::string settings = workDir + "/data/controlPanelSettings.xml";
    for (int waited = 0; waited < 5000 && savedValue(readFile(settings), "SHADER_BLENDMODE") != 3; waited += 50) pauseMs(50);
    EXPECT_EQ(savedValue(readFile(settings), "SHADER_BLENDMODE"), 3) << readFile(settings);

    // ] moves the choice on to the next cell.
    key("bracketright");
    grab("next-cell", [&] { return outlined(4) && outlinePixels(3) == 0; });
    EXPECT_TRUE(outlined(4));

    // [ back to Multiply, and g: the single picture in that mode.
    key("bracketleft");
    grab("back-to-multiply", [&] { return outlined(3); });
    key("g");
    grab("single-multiply", [&] { return singleShown(); });
    EXPECT_EQ(pictureDifferences(rendered({"--mode", "Multiply"}, "multiply"), 2), 0) << "see " << workDir;

    // A double click on the Screen cell chooses it and shows it alone.
    key("g");
    grab("sheet-again", [&] { return sheetShown(); });
    const RgbaPicture screenMode = rendered({"--mode", "Screen"}, "screen");
    for (int attempt = 0; attempt < 3 && !(singleShown() && pictureDifferences(screenMode, 2) == 0); ++attempt) {
        if (attempt > 0) pauseMs(700);
        doubleClick(cellX(10) + 60, cellY(10) + 40, 120);
        grab("double-clicked-screen", [&] { return singleShown() && pictureDifferences(screenMode, 2) == 0; });
    }
    EXPECT_TRUE(singleShown());
    EXPECT_EQ(pictureDifferences(screenMode, 2), 0) << "see " << workDir;
    quit();
}

TEST_F(ModeSheet, EveryCellFollowsTheSlidersThePicturesAndTheShaderFiles) {
    key("g");
    grab("sheet", [&] { return sheetShown(); });
    const std::vector<Rgba> before = cellPixels();
    // Brightness dragged from 0 up to about 0.4 (contrast would leave the
    // pure black and white of HardMix as they are).
    drag(barX + barW / 2, barMidY + sliderGap, barX + barW * 7 / 10, barMidY + sliderGap);
    grab("brightness", [&] { return everyCellChanged(before); });
    EXPECT_TRUE(everyCellChanged(before)) << "see " << workDir;
    const std::vector<Rgba> raised = cellPixels();

    // Another blend picture (Up: the one before in its list, the base's).
    key("Up");
    grab("blend", [&] { return everyCellChanged(raised); });
    EXPECT_TRUE(everyCellChanged(raised)) << "see " << workDir;

    // The fragment shader rewritten to paint everything green: every cell.
    ASSERT_TRUE(writeFile(workDir + "/data/shaders/myShader.frag",
                          "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"));
    auto allGreen = [&] {
        for (const Rgba& p : cellMiddles())
            if (!near(p, 0, 255, 0, 0)) return false;
        return true;
    };
    grab("green", allGreen);
    EXPECT_TRUE(allGreen()) << "see " << workDir;
    quit();
}

TEST_F(ModeSheet, ExportOnTheSheetWritesTheGalleryAndTheCommandLineThatMakesIt) {
    key("g");
    grab("sheet", [&] { return sheetShown(); });
    // Contrast set away from its start value.
    click(barX + barW * 2 / 5 + 3, barMidY);
    move(1100, 650);
    ASSERT_TRUE(settle());
    key("e");
    const std::string file = workDir + "/data/exports/a-gallery.png";
    ASSERT_TRUE(app->waitForLine("Exported " + file, 30000)) << testing::PrintToString(app->stdoutLines());
    const std::vector<std::string> lines = app->stdoutLines();
    const auto found = std::find(lines.begin(), lines.end(), "Exported " + file);
    ASSERT_TRUE(lines.end() - found >= 3) << testing::PrintToString(lines);
    EXPECT_EQ(found[1], "The same file from a shell:");
    const std::string command = found[2].substr(2);
    EXPECT_NE(command.find("--gallery --cell-width 126"), std::string::npos) << command;

    // The file is what the window shows, cell by cell.
    const RgbaPicture exported = readPictureFile(file);
    ASSERT_EQ(exported.width, cellW * columns);
    ASSERT_EQ(exported.height, pitchY * 5);
    grab("after");
    for (int mode = 0; mode < modes; ++mode) {
        std::string first;
        EXPECT_EQ(cellDifferences(exported, mode, 2, first), 0) << "mode " << mode << ": first " << first;
    }
    // The printed line, run by a shell without a display, makes the same file.
    const std::string bytes = readFile(file);
    ASSERT_EQ(std::rename(file.c_str(), (file + ".first").c_str()), 0);
    SpawnOptions noDisplay;
    noDisplay.workingDir = makeTempDir();
    noDisplay.unset = {"DISPLAY"};
    const ProcessOutput run = runCaptured({"/bin/sh", "-c", command}, noDisplay, 60000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(file), bytes) << "the command line made another file";
    quit();
}
