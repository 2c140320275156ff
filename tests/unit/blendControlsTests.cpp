// The table of blend controls that the panel, the frame cache, the draw pass
// and quorvane-render are built from: rows that can stand for one control
// each, start values that a default parameter set holds, a comparison that
// sees every row, a gallery grid with a cell for every mode, a mode's name
// by its number, and the sheet of every mode fitted into an area.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "blendControls.h"
#include "blendModeNames.h"
#include "galleryGrid.h"
#include "modeSheetLayout.h"

namespace {

TEST(BlendControls, EachRowNamesOneControlOfItsOwn) {
    std::set<std::string> labels, xmlNames, uniforms, options;
    int modeLists = 0;
    for (const blendControl& row : blendControls) {
        SCOPED_TRACE(row.label);
        EXPECT_TRUE(labels.insert(row.label).second) << "label used twice";
        EXPECT_TRUE(xmlNames.insert(row.xmlName).second) << "settings key used twice";
        EXPECT_TRUE(uniforms.insert(row.uniform).second) << "uniform used twice";
        EXPECT_TRUE(options.insert(row.option).second) << "option used twice";
        EXPECT_EQ(std::string(row.option).rfind("--", 0), 0u) << row.option;
        if (row.kind == blendControlKind::slider) {
            EXPECT_TRUE(row.number && !row.choice) << "a slider sets a float field";
            EXPECT_LT(row.low, row.high);
            EXPECT_GE(row.start, row.low);
            EXPECT_LE(row.start, row.high);
        } else {
            ++modeLists;
            EXPECT_TRUE(row.choice && !row.number) << "a mode list sets an int field";
            EXPECT_GE(row.start, 0);
            EXPECT_LT(row.start, float(blendModeNames.size()));
        }
    }
    EXPECT_EQ(modeLists, 1);
}

TEST(BlendControls, ADefaultParameterSetHoldsEveryStartValue) {
    const blendParams params;
    for (const blendControl& row : blendControls) EXPECT_EQ(row.valueIn(params), row.start) << row.label;
    // The viewer's start values, as the settings file and the renderer's
    // defaults have always had them.
    EXPECT_EQ(params.contrast, 1.0f);
    EXPECT_EQ(params.brightness, 0.0f);
    EXPECT_EQ(params.blendMix, 1.0f);
    EXPECT_EQ(params.blendMode, 0);
}

// The frame cache draws anew only when the parameter sets differ: a row the
// comparison missed would leave a stale frame on the screen.
TEST(BlendControls, ParameterSetsDifferWhenAnyOneRowDiffers) {
    const blendParams start;
    EXPECT_TRUE(start == blendParams());
    for (const blendControl& row : blendControls) {
        blendParams changed;
        if (row.number) changed.*row.number += 0.001f;
        else changed.*row.choice += 1;
        EXPECT_FALSE(changed == start) << row.label;
        EXPECT_TRUE(changed != start) << row.label;
    }
}

TEST(GalleryGrid, HoldsEveryModeInTheSquarestGrid) {
    struct Case {
        int cells, columns, rows;
    };
    const Case cases[] = {
        {1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {5, 3, 2}, {24, 5, 5}, {25, 5, 5}, {26, 6, 5}, {31, 6, 6}, {37, 7, 6},
    };
    for (const Case& c : cases) {
        const galleryGrid grid = galleryGridFor(c.cells);
        EXPECT_EQ(grid.columns, c.columns) << c.cells << " cells";
        EXPECT_EQ(grid.rows, c.rows) << c.cells << " cells";
    }
    const int modes = int(blendModeNames.size());
    const galleryGrid all = galleryGridFor(modes);
    EXPECT_GE(all.columns * all.rows, modes) << "a mode without a cell";
    EXPECT_LT(all.columns * (all.rows - 1), modes) << "an empty last row";
}

TEST(ModeSheetLayout, FitsTheWholePictureIntoEachCellWithItsAspectKept) {
    struct Case {
        const char* what;
        float areaW, areaH;
        int pictureW, pictureH;
        bool fits;
        int cellW, cellH;
    };
    const Case cases[] = {
        // The viewer's 630 x 710 area: a column is 126 wide, a row 142 high
        // with 18 for the name.
        {"wide picture", 630, 710, 620, 460, true, 126, 93},
        {"exact 3:2", 630, 710, 300, 200, true, 126, 84},
        {"square picture fits the column", 630, 710, 600, 600, true, 124, 124},
        {"tall picture narrower than the column", 630, 710, 600, 700, true, 106, 124},
        {"too tall for a cell one pixel wide", 630, 710, 10, 4000, false, 0, 0},
        {"small picture grows to the column", 630, 710, 20, 10, true, 126, 63},
        {"larger area", 1270, 710, 620, 460, true, 167, 124},
        {"no picture", 630, 710, 0, 0, false, 0, 0},
        {"no room for a name band", 630, 90, 620, 460, false, 0, 0},
        {"narrower than the columns", 4, 710, 620, 460, false, 0, 0},
    };
    for (const Case& c : cases) {
        modeSheetLayout sheet;
        ASSERT_EQ(modeSheetFitting(c.areaW, c.areaH, c.pictureW, c.pictureH, sheet), c.fits) << c.what;
        if (!c.fits) continue;
        EXPECT_EQ(sheet.cellWidth, c.cellW) << c.what;
        EXPECT_EQ(sheet.cellHeight, c.cellH) << c.what;
        EXPECT_EQ(sheet.cellHeight, galleryCellHeight(sheet.cellWidth, c.pictureW, c.pictureH))
            << c.what << ": the renderer's gallery at this cell width would differ";
        EXPECT_LE(sheet.width(), int(c.areaW)) << c.what;
        EXPECT_LE(sheet.height(), int(c.areaH)) << c.what;
    }
}

TEST(ModeSheetLayout, APointIsInTheCellOfOneModeRowByRow) {
    const modeSheetLayout sheet = modeSheetWithCellWidth(126, 300, 200);  // cells 126 x 84, pitch 102
    ASSERT_EQ(sheet.modes, int(blendModeNames.size()));
    struct Case {
        float x, y;
        int mode;
    };
    const Case cases[] = {
        {0, 0, 0},        {125.9f, 101.9f, 0}, {126, 0, 1},   {3 * 126 + 60, 40, 3}, {10, 102, 5},
        {10, 84 + 17, 0}, {629, 509, 24},      {630, 10, -1}, {10, 510, -1},         {-1, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheet.modeAt(c.x, c.y), c.mode) << "(" << c.x << ", " << c.y << ")";
    EXPECT_EQ(sheet.cellX(7), 2 * 126);
    EXPECT_EQ(sheet.cellY(7), 102);
}

// The mode's name for a number of the list; any other number stays a number
// (a settings file may hold one), never a name of the list nor a read past it.
TEST(BlendModeNames, ANumberGivesItsNameAndANumberOfNoModeStaysANumber) {
    const std::pair<int, const char*> cases[] = {
        {0, "Normal"}, {6, "Substract"}, {24, "Phoenix"}, {25, "25"}, {-1, "-1"}, {1000000, "1000000"},
    };
    for (const auto& [mode, name] : cases) EXPECT_EQ(blendModeName(mode), name) << mode;
}

}  // namespace
