// Where the viewer and the renderer find their data/ folder and the viewer
// its settings file, as a user meets it: the working folder's data/ wins over
// every other place; without one, a copy uses the data/ beside it, an
// installed copy the installed data, and the build's viewer the source
// tree's. An installed copy run by an ordinary user keeps its settings in
// the user's own folder.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "childProcess.h"
#include "savedSettings.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* settingsName = "controlPanelSettings.xml";

/// Makes the folders (with their parents); false when one could not be made.
bool makeFolders(std::initializer_list<std::string> folders) {
    std::error_code error;
    for (const std::string& folder : folders) {
        fs::create_directories(folder, error);
        if (error) return false;
    }
    return true;
}

/// Opens the folders to everyone for reading and listing, as chmod 755.
bool openToAll(std::initializer_list<std::string> folders) {
    std::error_code error;
    for (const std::string& folder : folders) {
        fs::permissions(folder, fs::perms(0755), error);
        if (error) return false;
    }
    return true;
}

/// Hands the paths to the user nobody and the group nogroup.
bool giveToNobody(std::initializer_list<std::string> paths) {
    const passwd* user = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (!user || !nogroup) return false;
    for (const std::string& path : paths)
        if (chown(path.c_str(), user->pw_uid, nogroup->gr_gid) != 0) return false;
    return true;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Pixel (1, 1) of the bundled blend picture (the second in name order),
// which the viewer shows there at its start values.
Rgba bundledBlendCorner() {
    const RgbaPicture picture = readPictureFile(sourceDir() + "/data/images/bands.png");
    return picture.pixels.empty() ? Rgba{} : picture.at(1, 1);
}

/// The contrast saved in a settings file's text; NaN when there is none.
double savedContrast(const std::string& text) { return savedValue(text, "SHADER_CONTRAST"); }

class DataLocation : public ViewerTest {
protected:
    /// Starts `binary` as it is (no copy) with `cwd` as its working folder
    /// and hides the overlay.
    void startIn(const std::string& binary, const std::string& cwd, const LaunchOptions& options = {false, {}, {}, {}}) {
        ASSERT_NO_FATAL_FAILURE(launch(binary, cwd, options));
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
    void makeData(const std::string& root, Rgba colour) {
        ASSERT_TRUE(makeFolders({root + "/data/images"}));
        ASSERT_TRUE(copyTree(sourceDir() + "/data/shaders", root + "/data/shaders"));
        const auto flat = [=](int, int) { return colour; };
        ASSERT_TRUE(writePictureFile(root + "/data/images/a.png", 40, 30, flat));
        ASSERT_TRUE(writePictureFile(root + "/data/images/b.png", 40, 30, flat));
    }

    /// The build installed below `prefix` with cmake --install.
    void install(const std::string& prefix) {
        const ProcessOutput installed = runCaptured({"cmake", "--install", binaryPath(""), "--prefix", prefix}, {}, 120000, true);
        ASSERT_EQ(installed.status, 0) << installed.out;
    }

    /// Clicks "save" and waits until `file` holds a contrast near `contrast`.
    void saveAndExpect(const std::string& file, double contrast, const std::string& when) {
        click(saveX, buttonY);
        for (int waited = 0; waited < 10000 && !(std::abs(savedContrast(readFile(file)) - contrast) < 0.05);
             waited += 100)
            pauseMs(100);
        EXPECT_NEAR(savedContrast(readFile(file)), contrast, 0.05) << when << ": " << file;
    }
};

const Rgba red{200, 0, 0, 255}, green{0, 180, 0, 255}, blue{0, 0, 190, 255};

}  // namespace

// Each case: which program, a data/ beside it or not, a data/ in the working
// folder or not, and the colour the picture must show.
TEST_F(DataLocation, TheWorkingFoldersDataComesFirstThenBesideTheProgramThenInstalledThenTheSourceTree) {
    enum class program { build, copy, installed };
    struct Case {
        const char* name;
        program which;
        bool dataBeside, dataInWorkingFolder;
        Rgba wanted;  // alpha 0: the bundled pictures
    };
    const Case cases[] = {
        {"the build's viewer in a folder with data/", program::build, false, true, red},
        {"the build's viewer in an empty folder", program::build, false, false, {}},
        {"a copy beside data/, in a folder with data/", program::copy, true, true, red},
        {"a copy beside data/, in an empty folder", program::copy, true, false, green},
        {"an installed copy in a folder with data/", program::installed, false, true, red},
        {"an installed copy in an empty folder", program::installed, false, false, {}},
    };
    const std::string prefix = workDir + "/prefix";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caseDir = workDir + "/case" + std::to_string(n++);
        const std::string cwd = caseDir + "/cwd", beside = caseDir + "/beside";
        ASSERT_TRUE(makeFolders({cwd, beside}));
        if (c.dataInWorkingFolder) {
            ASSERT_NO_FATAL_FAILURE(makeData(cwd, red));
        }
        if (c.dataBeside) {
            ASSERT_NO_FATAL_FAILURE(makeData(beside, green));
        }
        std::string binary = binaryPath("quorvane");
        if (c.which == program::installed) binary = prefix + "/bin/quorvane";
        if (c.which == program::copy) {
            // with its decoder beside it, as an installed program has
            ASSERT_TRUE(copyProgram(binaryPath("quorvane"), beside + "/quorvane"));
            ASSERT_TRUE(copyProgram(binaryPath("quorvane-decoder"), beside + "/quorvane-decoder"));
            binary = beside + "/quorvane";
        }
        ASSERT_NO_FATAL_FAILURE(startIn(binary, cwd));
        EXPECT_TRUE(shows(c.wanted.a == 0 ? bundledBlendCorner() : c.wanted)) << c.name << ": " << describe(at(baseX + 1, baseY + 1));
        app.reset();
    }
}

// With a data/ in the working folder an installed copy is the program as it
// always was: its settings are that folder's, whatever the environment says.
TEST_F(DataLocation, AnInstalledCopyInAFolderWithDataSavesIntoThatDataFolder) {
    const std::string prefix = workDir + "/prefix", cwd = workDir + "/cwd", config = workDir + "/xdg";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    ASSERT_NO_FATAL_FAILURE(makeData(cwd, red));
    ASSERT_NO_FATAL_FAILURE(startIn(prefix + "/bin/quorvane", cwd, {false, {}, {}, {"XDG_CONFIG_HOME=" + config}}));
    ASSERT_TRUE(shows(red));
    click(barX + barW * 3 / 5, barMidY);  // contrast 3
    saveAndExpect(cwd + "/data/" + settingsName, 3, "saved");
    EXPECT_FALSE(exists(config)) << "the user's settings folder was made";
}

TEST_F(DataLocation, TheRendererOfAnInstalledCopyFindsItsShadersFromAnyFolder) {
    const std::string prefix = workDir + "/prefix", empty = workDir + "/empty";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    ASSERT_TRUE(makeFolders({empty}));
    makeData(workDir + "/pictures", Rgba{10, 120, 230, 255});
    // No DISPLAY for the renderer: it needs none.
    const std::string out = empty + "/out.png";
    SpawnOptions noDisplay;
    noDisplay.workingDir = empty;
    noDisplay.unset = {"DISPLAY"};
    ChildProcess renderer({prefix + "/bin/quorvane-render", workDir + "/pictures/data/images/a.png",
                           workDir + "/pictures/data/images/b.png", "out.png"},
                          noDisplay);
    ASSERT_TRUE(renderer.wait(120000)) << "the renderer did not end";
    ASSERT_EQ(renderer.status(), 0);
    EXPECT_TRUE(exists(out)) << "no picture written";
}

// An installed copy run by an ordinary user from an empty folder: the
// installed pictures, and "save", "restore" and the next start use the
// user's own settings folder, made by the first save, never the installed
// data folder (which that user cannot write to). As root, the program runs
// as the unprivileged user nobody with a home folder of the test's.
TEST_F(DataLocation, AnInstalledCopyRunByAnOrdinaryUserKeepsItsSettingsInTheUsersFolder) {
    const std::string prefix = workDir + "/prefix", empty = workDir + "/empty", home = workDir + "/home";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    ASSERT_TRUE(makeFolders({empty, home}));
    ASSERT_TRUE(openToAll({workDir, empty}));
    LaunchOptions asUser{false, {}, {}, {}};
    if (getuid() == 0) {
        ASSERT_TRUE(giveToNobody({home, empty}));
        asUser.wrapper = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    }
    // Without XDG_CONFIG_HOME: ~/.config/quorvane.
    asUser.wrapper.insert(asUser.wrapper.end(), {"env", "-u", "XDG_CONFIG_HOME", "HOME=" + home});
    const std::string userFile = home + "/.config/quorvane/" + settingsName;

    ASSERT_NO_FATAL_FAILURE(startIn(prefix + "/bin/quorvane", empty, asUser));
    ASSERT_TRUE(shows(bundledBlendCorner())) << "the installed data was not used";
    click(barX + barW * 2 / 5, barMidY);  // contrast 2
    saveAndExpect(userFile, 2, "first save");
    EXPECT_FALSE(exists(prefix + "/share/quorvane/data/" + settingsName));
    for (const std::string& folder : {home + "/.config", home + "/.config/quorvane"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
        if (getuid() == 0) {
            EXPECT_NE(info.st_uid, 0u) << folder << " belongs to root";
        }
    }
    // "restore" brings back the saved value: a save after it writes 2. The
    // file goes only once the slider shows the restored value.
    click(barX + barW * 4 / 5, barMidY);
    grab("contrast-4", [&] { return contrastFillEndsAt(barX + barW * 4 / 5); });
    ASSERT_TRUE(contrastFillEndsAt(barX + barW * 4 / 5)) << "the click on the bar: " << contrastFillEnd();
    click(restoreX, buttonY);
    grab("restored", [&] { return contrastFillEndsAt(barX + barW * 2 / 5); });
    ASSERT_TRUE(contrastFillEndsAt(barX + barW * 2 / 5)) << "after restore: " << contrastFillEnd();
    ASSERT_TRUE(fs::remove(userFile)) << userFile;
    saveAndExpect(userFile, 2, "after restore");
    EXPECT_EQ(app->stdoutLines().size(), 2u) << "a line beyond the warning and the event group line";
    quit();

    // The next start reads it: a save straight away keeps 2.
    ASSERT_NO_FATAL_FAILURE(startIn(prefix + "/bin/quorvane", empty, asUser));
    ASSERT_TRUE(shows(bundledBlendCorner()));
    ASSERT_TRUE(fs::remove(userFile)) << userFile;
    saveAndExpect(userFile, 2, "after a restart");
    quit();

    // XDG_CONFIG_HOME names the user's settings folder when set.
    const std::string config = home + "/xdg";
    asUser.wrapper.push_back("XDG_CONFIG_HOME=" + config);
    ASSERT_NO_FATAL_FAILURE(startIn(prefix + "/bin/quorvane", empty, asUser));
    ASSERT_TRUE(shows(bundledBlendCorner()));
    click(barX + barW * 3 / 5, barMidY);  // contrast 3
    saveAndExpect(config + "/quorvane/" + settingsName, 3, "with XDG_CONFIG_HOME");
    quit();
}

// An installed copy exports into quorvane/ of the user's pictures folder, as
// user-dirs.dirs names it (made by the first export), never into the
// installed data; the command line it prints runs the installed renderer.
TEST_F(DataLocation, AnInstalledCopyExportsIntoTheUsersPicturesFolder) {
    const std::string prefix = workDir + "/prefix", empty = workDir + "/empty", home = workDir + "/home";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    ASSERT_TRUE(makeFolders({empty, home + "/cfg"}));
    ASSERT_TRUE(writeFile(home + "/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    LaunchOptions options{false, {}, {"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/cfg"}, {}};
    ASSERT_NO_FATAL_FAILURE(startIn(prefix + "/bin/quorvane", empty, options));
    ASSERT_TRUE(shows(bundledBlendCorner())) << "the installed data was not used";
    key("e");
    const std::string file = home + "/Bilder/quorvane/aurora-Normal.png";
    ASSERT_TRUE(app->waitForLine("Exported " + file, 60000)) << testing::PrintToString(app->stdoutLines());
    EXPECT_EQ(readPictureFile(file).width, readPictureFile(sourceDir() + "/data/images/aurora.png").width);
    const std::vector<std::string> lines = app->stdoutLines();
    const auto exported = std::find(lines.begin(), lines.end(), "Exported " + file);
    ASSERT_GE(lines.end() - exported, 3);
    EXPECT_EQ(exported[2].rfind("  " + prefix + "/bin/quorvane-render ", 0), 0u) << exported[2];
    EXPECT_FALSE(exists(prefix + "/share/quorvane/data/exports"));
    quit();
}
