// The viewer follows its files while it runs, end to end: a shader edited on
// disk shows its change, a broken one keeps the last good picture with its
// error on standard error, a fixed one shows again; pictures added to,
// removed from, renamed in and rewritten in the folder the lists show appear,
// go and change there, while the pictures shown stay shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "viewerScreen.h"
#include "viewerSession.h"

namespace fs = std::filesystem;

namespace {

constexpr Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
bool same(const Rgba& a, const Rgba& b) { return near(a, b.r, b.g, b.b, 2); }

class LiveFiles : public ViewerTest {
protected:
    std::string shaderFile() const { return workDir + "/data/shaders/myShader.frag"; }

    /// Writes `text` to `path` as an editor that saves by renaming does: a
    /// new file beside it, renamed over it.
    static void saveByRename(const std::string& path, const std::string& text) {
        const std::string temporary = path + ".new";
        { std::ofstream(temporary) << text; }
        fs::rename(temporary, path);
    }
    /// Writes `text` into the file itself, as a plain editor does.
    static void saveInPlace(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    static std::string solidShader(float r, float g, float b) {
        return "#version 120\nvoid main() { gl_FragColor = vec4(" + std::to_string(r) + ", " + std::to_string(g) +
               ", " + std::to_string(b) + ", 1.0); }\n";
    }

    bool waitForStderr(const std::string& text, int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (app->stderrText().find(text) != std::string::npos) return true;
            pauseMs(20);
        }
        return false;
    }

    // --- The lists -----------------------------------------------------------------
    /// Whether row `row` of a lister shows a name (pixels of the label pink).
    bool rowHasName(int rowsX, int row) const {
        for (int y = listY + row * rowH + 3; y < listY + (row + 1) * rowH + 4; ++y)
            for (int x = rowsX; x < rowsX + 60; ++x)
                if (near(at(x, y), 255, 0, 128, 8)) return true;
        return false;
    }
    int rowsWithNames(int rowsX) const {
        int rows = 0;
        while (rows < 20 && rowHasName(rowsX, rows)) ++rows;
        return rows;
    }
    bool rowFilled(int rowsX, int row) const {
        return isGrey(at(rowsX + rowsW - 8, listY + 4 + row * rowH + 7), foregroundGrey);
    }
    /// The filled row of a lister; -1 when none is.
    int filledRow(int rowsX) const {
        for (int row = 0; row < 20; ++row)
            if (rowFilled(rowsX, row)) return row;
        return -1;
    }
    Rgba thumbnail(int thumbX) const { return at(thumbX + thumbSide / 2, thumbY + thumbSide / 2); }
};

}  // namespace

TEST_F(LiveFiles, AnEditedShaderShowsABrokenOneKeepsTheLastGoodPictureAndAFixedOneShowsAgain) {
    ASSERT_NO_FATAL_FAILURE(copyData());
    const std::string original = [&] {
        std::ifstream in(shaderFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    const int px = baseX + 20, py = baseY + 20;
    const Rgba blended = at(px, py);

    saveByRename(shaderFile(), solidShader(1, 0, 0));
    grab("shader-red", [&] { return same(at(px, py), red); });
    EXPECT_TRUE(same(at(px, py), red)) << describe(at(px, py));
    EXPECT_TRUE(waitForStderr("Shader rebuilt")) << app->stderrText();

    saveInPlace(shaderFile(), "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0) }\n");
    EXPECT_TRUE(waitForStderr("Fragment shader failed to compile.")) << app->stderrText();
    ASSERT_TRUE(settle());
    grab("shader-broken");
    EXPECT_TRUE(same(at(px, py), red)) << "the last good program should stay: " << describe(at(px, py));

    saveInPlace(shaderFile(), solidShader(0, 1, 0));
    grab("shader-fixed", [&] { return same(at(px, py), green); });
    EXPECT_TRUE(same(at(px, py), green)) << describe(at(px, py));

    // A file that goes keeps the last good program too.
    fs::remove(shaderFile());
    EXPECT_TRUE(waitForStderr("Could not open shaders/myShader.frag")) << app->stderrText();
    ASSERT_TRUE(settle());
    grab("shader-gone");
    EXPECT_TRUE(same(at(px, py), green)) << describe(at(px, py));

    saveByRename(shaderFile(), original);
    grab("shader-original", [&] { return at(px, py) == blended; });
    EXPECT_EQ(at(px, py), blended);
    quit();
}

TEST_F(LiveFiles, PicturesAddedRemovedRenamedAndRewrittenShowInBothListsAndTheShownOnesStay) {
    ASSERT_NO_FATAL_FAILURE(copyData(false));
    ASSERT_NO_FATAL_FAILURE(writePicture("a.png", 40, 40, [](int, int) { return red; }));
    ASSERT_NO_FATAL_FAILURE(writePicture("c.png", 40, 40, [](int, int) { return blue; }));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    ASSERT_EQ(rowsWithNames(baseRowsX), 2);
    ASSERT_EQ(filledRow(blendRowsX), 1);

    // A copy into the folder: b sorts between a and c in both lists, and the
    // blend list's selection moves with c.
    ASSERT_NO_FATAL_FAILURE(writePicture("b.png", 40, 40, [](int, int) { return green; }));
    grab("added", [&] { return rowsWithNames(baseRowsX) == 3 && rowsWithNames(blendRowsX) == 3; });
    EXPECT_EQ(rowsWithNames(baseRowsX), 3);
    EXPECT_EQ(rowsWithNames(blendRowsX), 3);
    EXPECT_EQ(filledRow(baseRowsX), 0);
    EXPECT_EQ(filledRow(blendRowsX), 2);

    // The base picture's file goes: its name leaves both lists, the picture
    // stays shown, and no row of the base list is marked.
    fs::remove(workDir + "/data/images/a.png");
    grab("removed", [&] { return rowsWithNames(baseRowsX) == 2 && rowsWithNames(blendRowsX) == 2; });
    EXPECT_EQ(rowsWithNames(baseRowsX), 2);
    EXPECT_EQ(rowsWithNames(blendRowsX), 2);
    EXPECT_EQ(filledRow(baseRowsX), -1);
    EXPECT_EQ(filledRow(blendRowsX), 1);
    EXPECT_TRUE(same(thumbnail(baseThumbX), red)) << describe(thumbnail(baseThumbX));

    // The shown blend picture rewritten: its thumbnail shows the new one.
    ASSERT_NO_FATAL_FAILURE(writePicture("c.png", 40, 40, [](int, int) { return yellow; }));
    grab("rewritten", [&] { return same(thumbnail(blendThumbX), yellow); });
    EXPECT_TRUE(same(thumbnail(blendThumbX), yellow)) << describe(thumbnail(blendThumbX));

    // Renamed to sort last: c is first now and stays marked.
    fs::rename(workDir + "/data/images/b.png", workDir + "/data/images/d.png");
    grab("renamed", [&] { return filledRow(blendRowsX) == 0; });
    EXPECT_EQ(filledRow(blendRowsX), 0);
    EXPECT_EQ(rowsWithNames(blendRowsX), 2);
    quit();
}
