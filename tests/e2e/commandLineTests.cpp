// The viewer's command line as a user meets it: `quorvane FOLDER` offers
// that folder's pictures in both file lists (sorted, hidden files left out,
// the first two picked at start, any row loadable by a double click); a
// FOLDER that is no readable folder, or a wrong command line, is one line on
// standard error and status 2 before a window opens; --help and --version
// print and end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

namespace fs = std::filesystem;

const Rgba red{210, 30, 30, 255}, green{30, 190, 60, 255}, blue{20, 40, 220, 255}, yellow{230, 210, 20, 255};

Rgba thumbnailMiddle(const ViewerSession& s, int x0) { return s.at(x0 + thumbSide / 2, thumbY + thumbSide / 2); }

class CommandLine : public ViewerTest {
protected:
    /// Writes a flat 80 x 60 picture into `folder`.
    void flatPicture(const std::string& folder, const std::string& name, Rgba colour) {
        ASSERT_TRUE(writePictureFile(folder + "/" + name, 80, 60, [=](int, int) { return colour; })) << name;
    }

    /// Runs the build's viewer with `arguments` until it ends; its status
    /// (-1 when it was still running after 10 s, as a viewer with a window).
    int runToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper = {}) {
        app = std::make_unique<AppProcess>(binaryPath("quorvane"), workDir, display,
                                           LaunchOptions{false, arguments, wrapper, {}});
        return app->started() ? app->waitForExit() : -2;
    }
};

}  // namespace

TEST_F(CommandLine, AFolderNamedOnTheCommandLineFillsBothFileLists) {
    const std::string pictures = workDir + "/pictures";
    ASSERT_TRUE(fs::create_directories(pictures + "/Sub"));
    // Sorted without regard to case, the hidden one left out: B.png, c.png,
    // d.png, Sub (a folder, listed like any entry).
    ASSERT_NO_FATAL_FAILURE(flatPicture(pictures, ".a.png", blue));
    ASSERT_NO_FATAL_FAILURE(flatPicture(pictures, "c.png", green));
    ASSERT_NO_FATAL_FAILURE(flatPicture(pictures, "B.png", red));
    ASSERT_NO_FATAL_FAILURE(flatPicture(pictures, "d.png", yellow));

    // A relative name, from a folder without data/: the build's viewer works
    // from the source tree's data, and the name must keep its meaning.
    ASSERT_NO_FATAL_FAILURE(launch(binaryPath("quorvane"), workDir, LaunchOptions{false, {"pictures"}, {}, {}}));
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    grab("started", [&] { return near(at(baseX + 1, baseY + 1), green); });
    EXPECT_TRUE(near(thumbnailMiddle(*this, baseThumbX), red)) << "base: " << describe(thumbnailMiddle(*this, baseThumbX));
    EXPECT_TRUE(near(thumbnailMiddle(*this, blendThumbX), green)) << "blend: " << describe(thumbnailMiddle(*this, blendThumbX));
    EXPECT_TRUE(near(at(baseX + 1, baseY + 1), green)) << "picture: " << describe(at(baseX + 1, baseY + 1));

    // Row 2 is d.png; the presses must reach the program within 500 ms, so a
    // missed pair on a busy machine is tried again.
    for (int attempt = 0; attempt < 3 && !near(at(baseX + 1, baseY + 1), yellow); ++attempt) {
        if (attempt > 0) pauseMs(700);
        doubleClick(blendRowsX + 60, listY + 2 * rowH + 7, 120);
        grab("picked", [&] { return near(at(baseX + 1, baseY + 1), yellow); });
    }
    EXPECT_TRUE(near(at(baseX + 1, baseY + 1), yellow)) << "after the pick: " << describe(at(baseX + 1, baseY + 1));
    quit();
}

// A picture named alone is shown as it is, base and blend; a second picture
// named is the blend, from any folder.
TEST_F(CommandLine, PicturesNamedOnTheCommandLineAreShownWithTheirFolderOffered) {
    const std::string pictures = workDir + "/pictures", other = workDir + "/other";
    ASSERT_TRUE(fs::create_directories(pictures));
    ASSERT_TRUE(fs::create_directories(other));
    ASSERT_NO_FATAL_FAILURE(flatPicture(pictures, "B.png", red));
    ASSERT_NO_FATAL_FAILURE(flatPicture(pictures, "c.png", green));
    ASSERT_NO_FATAL_FAILURE(flatPicture(pictures, "d.png", yellow));
    ASSERT_NO_FATAL_FAILURE(flatPicture(other, "x.png", blue));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  ///< relative to the working folder
        Rgba base, blend;
    };
    const Case cases[] = {
        {"one picture, the third of its folder", {"pictures/d.png"}, yellow, yellow},
        {"one picture, the second of its folder", {"pictures/c.png"}, green, green},
        {"two pictures of one folder", {"pictures/c.png", "pictures/B.png"}, green, red},
        {"a blend from another folder", {"pictures/B.png", "other/x.png"}, red, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(launch(binaryPath("quorvane"), workDir, LaunchOptions{false, c.arguments, {}, {}}));
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
        grab(std::string("pictures-") + c.arguments[0].substr(9, 1),
             [&] { return near(thumbnailMiddle(*this, baseThumbX), c.base) && near(thumbnailMiddle(*this, blendThumbX), c.blend); });
        EXPECT_TRUE(near(thumbnailMiddle(*this, baseThumbX), c.base)) << "base: " << describe(thumbnailMiddle(*this, baseThumbX));
        EXPECT_TRUE(near(thumbnailMiddle(*this, blendThumbX), c.blend)) << "blend: " << describe(thumbnailMiddle(*this, blendThumbX));
        quit();
    }
}

TEST_F(CommandLine, AWrongCommandLineIsOneLineAndStatusTwoBeforeAnyWindow) {
    std::error_code error;
    ASSERT_TRUE(fs::create_directories(workDir + "/locked"));
    fs::permissions(workDir + "/locked", fs::perms::none, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(writeFile(workDir + "/picture.png", ""));
    fs::permissions(workDir, fs::perms(0755), error);
    ASSERT_FALSE(error) << error.message();
    // Root reads any folder, so the locked one is tried as nobody then.
    const std::vector<std::string> unprivileged =
        getuid() == 0 ? std::vector<std::string>{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"}
                      : std::vector<std::string>{};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;  // part of the one line
        bool asNobody;
    };
    const Case cases[] = {
        {"a missing folder", {"nowhere"}, "quorvane: nowhere: no such folder", false},
        {"a device", {"/dev/null"}, "quorvane: /dev/null: neither a folder nor a picture file", false},
        {"a folder as the blend", {"picture.png", "."}, "quorvane: .: not a picture file", false},
        {"a missing blend", {"picture.png", "nothing.png"}, "quorvane: nothing.png: not a picture file", false},
        {"an unreadable folder", {"locked"}, "quorvane: locked: cannot read the folder", true},
        {"an empty name", {""}, "FOLDER name is empty", false},
        {"two folders", {".", "."}, "expects one FOLDER, or picture files", false},
        {"an unknown option", {"--fullscreen"}, "unknown option --fullscreen", false},
        {"a name with a line break", {"two\nlines"}, "quorvane: two\\x0alines: no such folder", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runToEnd(c.arguments, c.asNobody ? unprivileged : std::vector<std::string>{}), 2) << c.name;
        const std::string errors = app->stderrText();
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": " << errors;
        EXPECT_TRUE(app->stdoutLines().empty()) << c.name << ": the viewer started";
    }
}

TEST_F(CommandLine, HelpAndVersionPrintAndEndWithoutAWindow) {
    // A viewer that opened its window would still be running.
    ASSERT_EQ(runToEnd({"--version"}), 0);
    EXPECT_EQ(app->stdoutLines(), std::vector<std::string>{std::string("quorvane ") + QUORVANE_VERSION});
    ASSERT_EQ(runToEnd({"--help"}), 0);
    const std::vector<std::string> help = app->stdoutLines();
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.front(), "Usage: quorvane [FOLDER | FILE...]");
    EXPECT_EQ(app->stderrText(), "");
}
