// The Debian package as a user gets it: made from this build by cpack, its
// files where a Debian system looks for them (the programs, the bundled
// data, the menu entry with its icons, the manual pages, the copyright file),
// every library the programs need named in its dependencies, its menu entry
// valid, its version the programs' own, and lintian finding no error or
// warning in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "childProcess.h"
#include "e2eSupport.h"
#include "tempFolder.h"

namespace {

namespace fs = std::filesystem;

/// Runs `argv` (with `environment` added) to its end; its standard output
/// and standard error in one text, and its status.
ProcessOutput capture(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {}) {
    SpawnOptions options;
    options.environment = environment;
    // Longer than cpack or lintian take here, yet inside the test's time-out.
    return runCaptured(argv, options, 290000, true);
}

std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    return s;
}

/// The package names a Depends field lists (alternatives included), without
/// versions or architectures.
std::set<std::string> dependencyNames(const std::string& depends) {
    std::set<std::string> names;
    std::string name;
    std::istringstream in(depends);
    for (std::string part; std::getline(in, part, ',');) {
        std::istringstream alternatives(part);
        for (std::string one; std::getline(alternatives, one, '|');) {
            one = trimmed(one.substr(0, one.find('(')));
            names.insert(one.substr(0, one.find(':')));
        }
    }
    return names;
}

bool isElf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

/// Width and height from a PNG's header; 0 when it is none.
std::pair<int, int> pngSize(const fs::path& file) {
    const std::string bytes = readFile(file.string());
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](size_t at) {
        return int((uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) | (uint8_t(bytes[at + 2]) << 8) |
                   uint8_t(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

/// The package made once for all tests of this file, unpacked.
class Package : public ::testing::Test {
protected:
    static inline TempFolder* folder = nullptr;
    static inline std::string deb, root, madeBy;

    static void SetUpTestSuite() {
        folder = new TempFolder();
        // cpack first brings the build folder up to date; the tests of this
        // file run side by side, each a process of its own, so one at a time.
        const ProcessOutput made = capture({"flock", binaryPath("package.lock"), "cpack", "-G", "DEB", "--config",
                                     binaryPath("CPackConfig.cmake"), "-B", folder->root});
        madeBy = made.out;
        const std::string arch = trimmed(capture({"dpkg", "--print-architecture"}).out.substr(0, 16));
        const std::string name = folder->path(std::string("quorvane_") + QUORVANE_VERSION + "_" +
                                              arch.substr(0, arch.find('\n')) + ".deb");
        if (made.status != 0 || !fs::exists(name)) return;
        deb = name;
        root = folder->path("root");
        if (capture({"dpkg-deb", "-x", deb, root}).status != 0) root.clear();
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(deb.empty()) << "no package made:\n" << madeBy;
        ASSERT_FALSE(root.empty()) << "the package did not unpack";
    }

    static std::string field(const std::string& name) {
        return trimmed(linesOf(capture({"dpkg-deb", "-f", deb, name}).out + "\n").front());
    }
};

}  // namespace

TEST_F(Package, HoldsTheProgramsTheBundledDataTheMenuEntryTheManualPagesAndTheCopyright) {
    std::set<std::string> files;
    for (const std::string& line : linesOf(capture({"dpkg-deb", "-c", deb}).out)) {
        const size_t at = line.find(" ./");
        if (at != std::string::npos && line[0] != 'd') files.insert(line.substr(at + 2));
    }
    std::vector<std::string> wanted = {"/usr/bin/quorvane", "/usr/bin/quorvane-render",
                                       "/usr/share/applications/quorvane.desktop",
                                       "/usr/share/man/man1/quorvane.1.gz", "/usr/share/man/man1/quorvane-render.1.gz",
                                       "/usr/share/doc/quorvane/copyright", "/usr/share/doc/quorvane/changelog.gz"};
    wanted.push_back("/usr/lib/quorvane/quorvane-decoder");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        wanted.push_back("/usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                         "/apps/quorvane.png");
    // Every file of the bundled data, the same bytes; never a settings file.
    const fs::path data = sourceDir() + "/data";
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const std::string relative = fs::relative(entry.path(), data).string();
        if (!entry.is_regular_file() || relative == "controlPanelSettings.xml") continue;
        wanted.push_back("/usr/share/quorvane/data/" + relative);
        EXPECT_EQ(readFile(root + "/usr/share/quorvane/data/" + relative), readFile(entry.path().string()))
            << relative;
    }
    for (const std::string& file : wanted) EXPECT_EQ(files.count(file), 1u) << "missing: " << file;
    for (const std::string& file : files) {
        EXPECT_EQ(std::count(wanted.begin(), wanted.end(), file), 1) << "not expected: " << file;
        EXPECT_EQ(file.rfind("/usr/", 0), 0u) << file;
    }
    EXPECT_EQ(capture({root + "/usr/bin/quorvane", "--version"}).out, "quorvane " + field("Version") + "\n");
    EXPECT_EQ(field("Version"), QUORVANE_VERSION);
    const ProcessOutput page = capture({"man", "-l", root + "/usr/share/man/man1/quorvane-render.1.gz"}, {"MANWIDTH=80"});
    EXPECT_NE(page.out.find("quorvane-render - write the blend"), std::string::npos) << page.out;
}

// A fresh system gets every library from the dependencies: each one a
// program needs belongs to a package that Depends names.
TEST_F(Package, DependsOnThePackageOfEveryLibraryTheProgramsNeed) {
    const std::set<std::string> depends = dependencyNames(field("Depends"));
    int programs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !isElf(entry.path())) continue;
        ++programs;
        for (const std::string& line : linesOf(capture({"readelf", "-d", entry.path().string()}).out)) {
            const size_t open = line.find("(NEEDED)");
            if (open == std::string::npos) continue;
            const size_t from = line.find('[') + 1, to = line.find(']');
            const std::string library = line.substr(from, to - from);
            std::set<std::string> owners;
            for (const std::string& owner : linesOf(capture({"dpkg", "-S", "*/" + library}).out)) {
                const size_t colon = owner.find(": ");
                if (colon == std::string::npos) continue;
                std::istringstream names(owner.substr(0, colon));
                for (std::string name; std::getline(names, name, ',');) owners.insert(trimmed(name.substr(0, name.find(':'))));
            }
            EXPECT_FALSE(owners.empty()) << library << ": no installed package holds it";
            EXPECT_TRUE(std::any_of(owners.begin(), owners.end(), [&](const std::string& p) { return depends.count(p); }))
                << entry.path().filename() << " needs " << library << " (from " << *owners.begin()
                << "), which Depends does not name: " << field("Depends");
        }
    }
    EXPECT_GE(programs, 2);
}

TEST_F(Package, TheMenuEntryIsValidAndStartsTheViewerWithItsIcon) {
    const std::string desktop = root + "/usr/share/applications/quorvane.desktop";
    const ProcessOutput validated = capture({"desktop-file-validate", desktop});
    EXPECT_EQ(validated.status, 0);
    EXPECT_EQ(validated.out, "");
    std::string exec, icon, categories, types;
    for (const std::string& line : linesOf(readFile(desktop))) {
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
        if (line.rfind("Categories=", 0) == 0) categories = line.substr(11);
        if (line.rfind("MimeType=", 0) == 0) types = line.substr(9);
    }
    EXPECT_TRUE(fs::exists(root + "/usr/bin/" + exec.substr(0, exec.find(' ')))) << "Exec=" << exec;
    // Offered by a file manager's "Open With" for every type the viewer
    // reads, the files it is handed as its command line; never made the
    // default viewer behind the user's back.
    EXPECT_EQ(exec, "quorvane %F");
    for (const char* type : {"image/png;", "image/jpeg;", "image/bmp;", "image/gif;", "image/tiff;", "image/x-tga;",
                             "image/webp;", "image/x-portable-pixmap;"})
        EXPECT_NE((";" + types).find(std::string(";") + type), std::string::npos) << type << " in MimeType=" << types;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        EXPECT_NE(entry.path().filename(), "mimeapps.list") << entry.path();
    EXPECT_NE(categories.find("Graphics;"), std::string::npos) << categories;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        const fs::path png = root + "/usr/share/icons/hicolor/" + side + "x" + side + "/apps/" + icon + ".png";
        EXPECT_EQ(pngSize(png), std::make_pair(size, size)) << png;
    }
}

// The description says what quorvane-render takes: every option its
// --help prints, and both forms of its command line.
TEST_F(Package, TheDescriptionNamesEveryOptionOfTheRendererAndTheBatchForm) {
    const std::string description = capture({"dpkg-deb", "-f", deb, "Description"}).out;
    const std::string help = capture({root + "/usr/bin/quorvane-render", "--help"}).out;
    size_t options = 0;
    for (size_t at = help.find("  --"); at != std::string::npos; at = help.find("  --", at + 1)) {
        const std::string option = help.substr(at + 2, help.find_first_of(" \n", at + 2) - at - 2);
        ++options;
        EXPECT_NE(description.find(option), std::string::npos) << option << " is not in:\n" << description;
    }
    EXPECT_GE(options, 15u) << help;
    EXPECT_NE(description.find("BASE BLEND OUT"), std::string::npos) << description;
    EXPECT_NE(description.find("--blend BLEND --out-dir DIR"), std::string::npos) << description;
}

TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
    const ProcessOutput checked = capture({"lintian", "--no-tag-display-limit", deb});
    for (const std::string& line : linesOf(checked.out))
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
    EXPECT_NE(checked.status, 127) << "lintian did not run: " << checked.out;
}
