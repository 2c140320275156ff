// The table of blend controls that the panel, the frame cache, the draw pass
// and quorvane-render are built from: rows that can stand for one control
// each, start values that a default parameter set holds, a comparison that
// sees every row, a gallery grid with a cell for every mode, and a mode's
// name by its number.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "blendControls.h"
#include "blendModeNames.h"
#include "galleryGrid.h"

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

// The mode's name for a number of the list; any other number stays a number
// (a settings file may hold one), never a name of the list nor a read past it.
TEST(BlendModeNames, ANumberGivesItsNameAndANumberOfNoModeStaysANumber) {
    const std::pair<int, const char*> cases[] = {
        {0, "Normal"}, {6, "Substract"}, {24, "Phoenix"}, {25, "25"}, {-1, "-1"}, {1000000, "1000000"},
    };
    for (const auto& [mode, name] : cases) EXPECT_EQ(blendModeName(mode), name) << mode;
}

}  // namespace
