// The words an export prints and runs, without a window: numbers that read
// back as the very floats the viewer draws with, words a POSIX shell takes
// as they are meant, and file names that never land on a file already there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "childProcess.h"
#include "exportCommand.h"
#include "ofPathNames.h"
#include "ofPrintable.h"
#include "tempFolder.h"

namespace {

TEST(ExportCommand, NumbersAreTheShortestThatReadBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* expected;  ///< nullptr: only the round trip is checked
    };
    const Case cases[] = {{1, "1"}, {0, "0"}, {-0.25f, "-0.25"}, {0.7f, "0.7"}, {2.0277777f, nullptr},
                          {1.0f / 3, nullptr}, {-0.999999f, nullptr}, {5, "5"}, {1e-7f, nullptr}};
    for (const Case& c : cases) {
        const std::string text = exactNumber(c.value);
        EXPECT_EQ(float(std::strtod(text.c_str(), nullptr)), c.value) << text;
        if (c.expected) {
            EXPECT_EQ(text, c.expected);
        }
    }
    // Every slider step a drag can reach, 0 to 1 in 1/180.
    for (int step = 0; step <= 180; ++step) {
        const float value = float(step) / 180.0f;
        EXPECT_EQ(float(std::strtod(exactNumber(value).c_str(), nullptr)), value) << step;
    }
}

// What the shell makes of each word is what was meant: printf prints each
// argument it gets between brackets. The line itself is printable text on
// one line, whatever bytes the words hold: a file name that carries a
// terminal's escape (OSC 52, which writes the clipboard), a carriage
// return, bytes that are no UTF-8 or newlines shows them, and pasting it
// runs exactly those bytes, in dash and in bash alike.
TEST(ExportCommand, ShellWordsReachTheProgramAsTheyWereAndPrintAsText) {
    const std::vector<std::string> words = {
        "plain",        "with space",   "it's",         "$HOME",          "a*b?[c]",        "back\\slash",
        "semi;colon",   "new\nline",    "",             "-dash",          "quote\"d",       "tab\there",
        "~tilde",       "caf\xc3\xa9",  "a|b&c",        "\x1b]52;c;ZWNobyBQV05FRA==\x07.png",
        "over\rwrite",  "\xff\xfe%s\\", "\xc2\x9b" "2J", "ends in a newline\n", "two\n\n", "\n",
        "\n\x1b\n", "nl\n\x1b'\n%d"};
    std::vector<std::string> line = {"printf", "[%s]"};
    line.insert(line.end(), words.begin(), words.end());
    const std::string command = shellLine(line);
    EXPECT_EQ(ofPrintable(command), command) << "bytes a terminal acts on: " << ofPrintable(command);
    std::string expected;
    for (const std::string& w : words) expected += "[" + w + "]";
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        const ProcessOutput out = runCaptured({shell, "-c", command});
        EXPECT_EQ(out.status, 0) << shell;
        EXPECT_EQ(out.out, expected) << shell << ": " << command;
    }
    EXPECT_EQ(shellWord("/data/images/a.png"), "/data/images/a.png") << "plain paths stay readable";
    EXPECT_EQ(shellWord("a\x1b.png"), "'a'\"$(printf '\\033')\"'.png'");
}

TEST(ExportCommand, BlendArgumentsNameEveryControlAndTheModeByName) {
    blendParams params;
    params.contrast = 2;
    params.brightness = -0.125f;
    params.blendMix = 0.75f;
    params.blendMode = 6;
    EXPECT_EQ(blendArguments(params), (std::vector<std::string>{"--contrast", "2", "--brightness", "-0.125", "--mix",
                                                                "0.75", "--mode", "Substract"}));
}

TEST(ExportCommand, AGalleryTakesEveryValueButTheModeAndNamesItsCellWidth) {
    exportPicture picture;
    picture.params.contrast = 2;
    picture.params.blendMode = 3;
    EXPECT_EQ(exportArguments(picture), blendArguments(picture.params));
    EXPECT_EQ(exportName(picture), "Multiply");
    picture.galleryCellWidth = 126;
    EXPECT_EQ(exportArguments(picture), (std::vector<std::string>{"--contrast", "2", "--brightness", "0", "--mix", "1",
                                                                  "--gallery", "--cell-width", "126"}));
    EXPECT_EQ(exportName(picture), "gallery");
}

TEST(ExportCommand, TheNameIsTheBasesStemAndModeThenTheFirstFreeNumber) {
    const std::string folder = makeTempDir();
    EXPECT_EQ(ofFileStem("/x/photo.final.jpg"), "photo.final");
    EXPECT_EQ(ofFileStem("/x/.hidden"), ".hidden");
    EXPECT_EQ(freeExportPath(folder, "photo", "Overlay"), folder + "/photo-Overlay.png");
    ASSERT_TRUE(writeFile(folder + "/photo-Overlay.png", "x"));
    EXPECT_EQ(freeExportPath(folder, "photo", "Overlay"), folder + "/photo-Overlay-2.png");
    // Anything at a name takes it: a folder, a dangling link.
    ASSERT_TRUE(std::filesystem::create_directory(folder + "/photo-Overlay-2.png"));
    ASSERT_EQ(symlink("nowhere", (folder + "/photo-Overlay-3.png").c_str()), 0);
    EXPECT_EQ(freeExportPath(folder, "photo", "Overlay"), folder + "/photo-Overlay-4.png");
    EXPECT_EQ(freeExportPath(folder, "photo", "Overlay", ".webp"), folder + "/photo-Overlay.webp");
}

TEST(ExportCommand, AnAnimationIsExportedWholeAsWebpOrItsFrameAsPng) {
    struct Case {
        bool animation;
        int frame;
        std::vector<std::string> arguments;
        std::string ending;
    } cases[] = {{false, -1, {}, ".png"}, {true, -1, {}, ".webp"}, {true, 7, {"--frame", "7"}, ".png"}};
    for (const Case& c : cases) {
        exportPicture picture;
        picture.animation = c.animation;
        picture.frame = c.frame;
        EXPECT_EQ(animationArguments(picture), c.arguments) << c.animation << " " << c.frame;
        EXPECT_EQ(exportEnding(picture), c.ending) << c.animation << " " << c.frame;
    }
}

}  // namespace
