// Where the viewer and the renderer find their data/ folder, as a user meets
// it: started from some other folder, the build's viewer uses the source
// tree's data, an installed copy the data installed beside it, a copy with a
// data/ folder beside it that one, and only a program with none of these
// the current folder's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "viewerSession.h"

namespace {

constexpr int baseX = 650, baseY = 10;

int run(const std::string& command) { return std::system(command.c_str()); }

// Pixel (1, 1) of the bundled blend picture (the second in name order),
// which the viewer shows there at its start values.
Rgba bundledBlendCorner() {
    const RgbaPicture picture = readPictureFile(sourceDir() + "/data/images/bands.png");
    return picture.pixels.empty() ? Rgba{} : picture.at(1, 1);
}

class DataLocation : public ViewerTest {
protected:
    /// Starts `binary` as it is (no copy) with `cwd` as its working folder
    /// and hides the overlay.
    void startIn(const std::string& binary, const std::string& cwd) {
        ASSERT_NO_FATAL_FAILURE(launch(binary, cwd, false));
        key("space");
    }

    /// Whether the blended picture's pixel (1, 1) comes to show `wanted`,
    /// with the overlay hidden, within the harness's wait.
    bool shows(const Rgba& wanted) {
        grab("shown", [&] { return near(at(1200, 700), Rgba{127, 127, 127, 255}) && near(at(baseX + 1, baseY + 1), wanted); });
        return !shot.pixels.empty() && near(at(baseX + 1, baseY + 1), wanted);
    }

    /// A data folder at `root`/data whose two pictures are flat `colour`
    /// (the blend, second in name order, is what Normal shows).
    void makeData(const std::string& root, uint8_t r, uint8_t g, uint8_t b) {
        ASSERT_EQ(run("mkdir -p '" + root + "/data/images' && cp -r '" + sourceDir() + "/data/shaders' '" + root +
                      "/data/'"),
                  0);
        const auto flat = [=](int, int) { return Rgba{r, g, b, 255}; };
        ASSERT_TRUE(writePictureFile(root + "/data/images/a.png", 40, 30, flat));
        ASSERT_TRUE(writePictureFile(root + "/data/images/b.png", 40, 30, flat));
    }
};

}  // namespace

TEST_F(DataLocation, TheBuildsViewerStartedElsewhereShowsTheSourceTreesPictures) {
    makeData(workDir, 200, 0, 0);  // a data/ in the current folder loses
    startIn(binaryPath("quorvane"), workDir);
    EXPECT_TRUE(shows(bundledBlendCorner()));
}

TEST_F(DataLocation, ACopyBesideADataFolderUsesItAndOneWithoutFallsBackToTheCurrentFolder) {
    const std::string beside = workDir + "/beside", elsewhere = workDir + "/elsewhere", bare = workDir + "/bare";
    makeData(beside, 0, 180, 0);
    makeData(elsewhere, 0, 0, 190);
    // Each copy with its decoder beside it, as an installed program has.
    const std::string program = "'" + binaryPath("quorvane") + "' '" + binaryPath("quorvane-decoder") + "' ";
    ASSERT_EQ(run("mkdir -p '" + bare + "' && cp " + program + "'" + beside + "/' && cp " + program + "'" + bare + "/'"),
              0);

    startIn(beside + "/quorvane", elsewhere);
    EXPECT_TRUE(shows(Rgba{0, 180, 0, 255}));
    app.reset();

    startIn(bare + "/quorvane", elsewhere);
    EXPECT_TRUE(shows(Rgba{0, 0, 190, 255}));
}

TEST_F(DataLocation, AnInstalledCopyRunsFromAnyFolderAndTheRendererFindsItsShaders) {
    const std::string prefix = workDir + "/prefix", empty = workDir + "/empty";
    ASSERT_EQ(run("cmake --install '" + binaryPath("") + "' --prefix '" + prefix + "' >/dev/null"), 0);
    ASSERT_EQ(run("mkdir -p '" + empty + "'"), 0);
    makeData(workDir + "/pictures", 10, 120, 230);

    // No DISPLAY for the renderer: it needs none.
    const std::string out = empty + "/out.png";
    ASSERT_EQ(run("cd '" + empty + "' && env -u DISPLAY '" + prefix + "/bin/quorvane-render' '" + workDir +
                  "/pictures/data/images/a.png' '" + workDir + "/pictures/data/images/b.png' out.png"),
              0);
    FILE* probe = std::fopen(out.c_str(), "rb");
    ASSERT_NE(probe, nullptr) << "no picture written";
    std::fclose(probe);

    startIn(prefix + "/bin/quorvane", empty);
    EXPECT_TRUE(shows(bundledBlendCorner())) << "the installed data was not found";
}
