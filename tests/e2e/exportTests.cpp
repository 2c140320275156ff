// Export from the viewer end to end: two pictures picked, a mode and the
// sliders set with the mouse, the key pressed; the file appears in the data
// folder's exports/, equals the window's picture pixel for pixel, and the
// command line printed for it, run by a shell from another folder, makes the
// same file. A second export gets the next name; a folder that cannot be
// made gives a message and no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "childProcess.h"
#include "pictureFiles.h"
#include "tempFolder.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

namespace fs = std::filesystem;

constexpr int sliderGap = 44;  ///< from one slider's bar to the next
constexpr int baseW = 200, baseH = 150;

Rgba baseColour(int x, int y) {
    return {uint8_t(x * 255 / (baseW - 1)), uint8_t(y * 255 / (baseH - 1)), uint8_t((x + y) / 2), 255};
}
Rgba blendColour(int x, int y) { return {uint8_t(255 - y * 2), uint8_t(x * 2), uint8_t(128 + x / 2), 255}; }
constexpr int otherW = 120, otherH = 90;

// The number of pixels where the picture and the window at the picture's
// place differ (the window's screenshot: its top-left corner at (0, 0)).
int differing(const RgbaPicture& picture, const Screenshot& shot) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgba a = picture.at(x, y), b = shot.at(baseX + x, baseY + y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++count;
        }
    return count;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

class Export : public ViewerTest {
protected:
    std::string exports = workDir + "/data/exports";

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyData(false));
        ASSERT_NO_FATAL_FAILURE(writePicture("a.png", baseW, baseH, baseColour));
        ASSERT_NO_FATAL_FAILURE(writePicture("b.png", otherW, otherH, blendColour));
    }
};

}  // namespace

TEST_F(Export, WritesWhatTheWindowShowsAndPrintsTheCommandLinesThatMakeItAgain) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    // The pictures picked the other way round: b.png (row 1) the base, a.png
    // (row 0) the blend. Each pair of presses must reach the program within
    // 500 ms, so a missed one on a busy machine is tried again.
    const Rgba baseMiddle = blendColour(otherW / 2, otherH / 2), blendMiddle = baseColour(baseW / 2, baseH / 2);
    auto picked = [&] {
        return near(at(baseThumbX + thumbSide / 2, thumbY + thumbSide / 2), baseMiddle, 8) &&
               near(at(blendThumbX + thumbSide / 2, thumbY + thumbSide / 2), blendMiddle, 8);
    };
    for (int attempt = 0; attempt < 3 && !picked(); ++attempt) {
        if (attempt > 0) pauseMs(700);
        doubleClick(baseRowsX + 40, listY + 1 * rowH + 7, 120);
        pauseMs(700);
        doubleClick(blendRowsX + 40, listY + 0 * rowH + 7, 120);
        grab("picked", picked);
    }
    ASSERT_TRUE(picked()) << "base " << describe(at(baseThumbX + thumbSide / 2, thumbY + thumbSide / 2)) << ", blend "
                          << describe(at(blendThumbX + thumbSide / 2, thumbY + thumbSide / 2));
    // Overlay (row 11 of the open drop-down), contrast 2, brightness a little
    // up, the mix below its end: none of them a round number to type.
    click(500, dropY + 7);
    pauseMs(300);
    click(500, dropY + 11 * rowH + 7);
    click(barX + barW * 2 / 5 + 3, barMidY);
    click(barX + barW * 5 / 8, barMidY + sliderGap);
    click(barX + barW * 3 / 4 + 1, barMidY + 2 * sliderGap);
    move(1100, 600);
    pauseMs(500);
    grab("before");
    key("e");
    const std::vector<std::string> lines = linesFrom("Exported ", 5);
    ASSERT_EQ(lines.size(), 5u);
    const std::string file = exports + "/b-Overlay.png";
    EXPECT_EQ(lines[0], "Exported " + file);
    EXPECT_EQ(lines[1], "The same file from a shell:");
    EXPECT_EQ(lines[3], "The same blend for every picture of " + workDir + "/data/images:");
    ASSERT_EQ(lines[2].rfind("  ", 0), 0u);
    ASSERT_EQ(lines[4].rfind("  ", 0), 0u);
    const std::string single = lines[2].substr(2), batch = lines[4].substr(2);
    EXPECT_NE(single.find("--mode Overlay"), std::string::npos) << single;
    EXPECT_NE(single.find("--contrast 2"), std::string::npos) << single;

    // At the base's own size, the very pixels the window shows.
    const RgbaPicture exported = readPictureFile(file);
    ASSERT_EQ(exported.width, otherW);
    ASSERT_EQ(exported.height, otherH);
    grab("after");
    EXPECT_EQ(differing(exported, shot), 0) << "see " << workDir;

    // The printed line, run by a shell from another folder, makes the same
    // file again (the export moved aside first).
    const std::string exportedBytes = readFile(file);
    ASSERT_EQ(std::rename(file.c_str(), (file + ".first").c_str()), 0);
    const std::string elsewhere = makeTempDir();
    SpawnOptions inElsewhere;
    inElsewhere.workingDir = elsewhere;
    inElsewhere.unset = {"DISPLAY"};
    ProcessOutput run = runCaptured({"/bin/sh", "-c", single}, inElsewhere, 60000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(file), exportedBytes) << "the command line made another file";

    // The batch line does the same for the base's folder: b.png's output is
    // the same picture.
    run = runCaptured({"/bin/sh", "-c", batch}, inElsewhere, 60000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    const RgbaPicture batchB = readPictureFile(exports + "/b.png");
    ASSERT_EQ(batchB.width, otherW);
    EXPECT_TRUE(batchB.pixels == exported.pixels) << "the batch's b.png differs from the export";

    // A second export of the same gets the next name; the first stays.
    key("e");
    const std::vector<std::string> second = linesFrom("Exported ", 1, 1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], "Exported " + exports + "/b-Overlay-2.png");
    EXPECT_EQ(readFile(exports + "/b-Overlay-2.png"), exportedBytes);
    EXPECT_EQ(readFile(file), exportedBytes);
    quit();
}

// "]", "]" and "e" 10 ms apart: the first key's turn follows it at once, the
// second key and the export fall in the next turn, before any frame has
// drawn the mode the second key chose. The export takes that mode.
TEST_F(Export, AnExportRightAfterAModeKeyExportsTheNewMode) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    key("--delay 10 bracketright bracketright e");
    const std::vector<std::string> lines = linesFrom("Exported ", 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Exported " + exports + "/a-Darken.png");
    EXPECT_NE(lines[2].find("--mode Darken"), std::string::npos) << lines[2];
    // The file holds the darker of the two pictures where both lie.
    const RgbaPicture exported = readPictureFile(exports + "/a-Darken.png");
    ASSERT_EQ(exported.width, baseW);
    const Rgba a = baseColour(10, 10), b = blendColour(10, 10), got = exported.at(10, 10);
    EXPECT_TRUE(near(got, std::min(a.r, b.r), std::min(a.g, b.g), std::min(a.b, b.b)))
        << int(got.r) << "," << int(got.g) << "," << int(got.b);
    quit();
}

TEST_F(Export, AFolderThatCannotBeMadeGivesAMessageAndNoFile) {
    // A file where the folder would be: no export can go there (the tests run
    // as root, whom permissions do not stop).
    ASSERT_TRUE(writeFile(exports, "not a folder\n"));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    key("e");
    ASSERT_TRUE(app->waitForLine("OF_ERROR: Export failed: " + exports + " is not a folder", 20000))
        << testing::PrintToString(app->stdoutLines());
    EXPECT_EQ(readFile(exports), "not a folder\n");
    std::vector<std::string> entries = folderEntries(workDir + "/data");
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const std::string& e) { return e.find(".png") != std::string::npos; }), 0);
    // The window goes on: a key still reaches it, and Escape ends it.
    quit();
}

TEST_F(Export, APictureTheRendererRefusesSaysWhyAndLeavesNoFile) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    // The shown base is taken away and a text put in its place: the renderer
    // reads the file anew, refuses it, and the viewer says what it said.
    ASSERT_TRUE(writeFile(workDir + "/data/images/a.png", "these are notes, not a picture\n"));
    key("e");
    ASSERT_TRUE(app->waitForLine("OF_ERROR: Export failed: " + workDir + "/data/images/a.png: not a picture the viewer "
                                 "reads (PNG, JPEG, BMP, GIF, TIFF, TGA, WebP, PBM/PGM/PPM): it looks like a text file",
                                 30000))
        << testing::PrintToString(app->stdoutLines());
    EXPECT_TRUE(!exists(exports) || folderEntries(exports).empty()) << "left behind in exports/";
    quit();
}

TEST_F(Export, WithoutAPictureSaysSoAndWritesNothing) {
    std::error_code error;
    fs::remove(workDir + "/data/images/a.png", error);
    fs::remove(workDir + "/data/images/b.png", error);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    key("e");
    EXPECT_TRUE(app->waitForLine("OF_ERROR: Export failed: no picture is shown", 20000))
        << testing::PrintToString(app->stdoutLines());
    EXPECT_FALSE(exists(exports));
    quit();
}

// File names made to reach the terminal: an OSC 52 sequence (which makes a
// terminal put "echo PWNED" on the clipboard), a line break. The viewer
// merely listing the folder tried the first as its base; exporting a
// picture of such a name prints it. Every line shows the names as text on
// one line (no ESC byte reaches standard output or error), and the printed
// command line, run by a shell, makes the very same file again.
TEST_F(Export, NamesWithATerminalsEscapesArePrintedAsTextAndTheCommandLineStillMakesTheFile) {
    const std::string osc = "\x1b]52;c;ZWNobyBQV05FRA==\x07", shownOsc = "\\x1b]52;c;ZWNobyBQV05FRA==\\x07";
    ASSERT_TRUE(writeFile(workDir + "/data/images/0" + osc + ".png", "these are notes, not a picture\n"));
    const std::string picture = "c" + osc + "\n";
    ASSERT_TRUE(writeFile(workDir + "/data/images/" + picture + ".png", readFile(workDir + "/data/images/a.png")));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    // Rows: 0..., a.png, b.png, c...: the last as the base.
    auto picked = [&] { return near(at(baseThumbX + thumbSide / 2, thumbY + thumbSide / 2), baseColour(baseW / 2, baseH / 2), 8); };
    for (int attempt = 0; attempt < 3 && !picked(); ++attempt) {
        if (attempt > 0) pauseMs(700);
        doubleClick(baseRowsX + 40, listY + 3 * rowH + 7, 120);
        grab("picked", picked);
    }
    ASSERT_TRUE(picked()) << describe(at(baseThumbX + thumbSide / 2, thumbY + thumbSide / 2));
    key("e");
    const std::vector<std::string> lines = linesFrom("Exported ", 5);
    ASSERT_EQ(lines.size(), 5u);
    const std::string file = exports + "/" + picture + "-Normal.png";
    EXPECT_EQ(lines[0], "Exported " + exports + "/c" + shownOsc + "\\x0a-Normal.png");
    EXPECT_EQ(lines[1], "The same file from a shell:");
    const std::string exportedBytes = readFile(file);
    ASSERT_FALSE(exportedBytes.empty()) << "no file at its own name";
    quit();

    std::string everything;
    for (const std::string& line : app->stdoutLines()) everything += line + "\n";
    everything += app->stderrText();
    EXPECT_EQ(everything.find('\x1b'), std::string::npos) << "an ESC byte was printed";
    EXPECT_EQ(everything.find('\a'), std::string::npos) << "a BEL byte was printed";
    EXPECT_NE(app->stderrText().find("OF_ERROR: Could not load data/images/0" + shownOsc +
                                     ".png: not a picture the viewer reads"),
              std::string::npos)
        << app->stderrText();

    ASSERT_EQ(std::rename(file.c_str(), (exports + "/first.png").c_str()), 0);
    SpawnOptions inElsewhere;
    inElsewhere.workingDir = makeTempDir();
    inElsewhere.unset = {"DISPLAY"};
    const ProcessOutput run = runCaptured({"/bin/sh", "-c", lines[2].substr(2)}, inElsewhere, 60000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(file), exportedBytes) << "the command line made another file: " << lines[2];
}
