// The settings file on the application's own panel: values read at start
// and on "restore" (clamped to the controls' ranges, hostile files ignored at
// start and refused on restore), the exact bytes of a save, elements the
// panel does not know kept in place across saves and failed restores, and
// the restored values announced only once the events are connected.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blendModeNames.h"
#include "capturedOutput.h"
#include "ofxControlPanel.h"
#include "tempFolder.h"
#include "testApp.h"

namespace {

constexpr const char* settingsPath = "data/controlPanelSettings.xml";
const std::string announcement = "creating PANEL_EVENT_0\n";
const std::string restoreError = "OF_ERROR: Could not load controlPanelSettings.xml.\n";

// Contrast, brightness, blend mix and blend mode, in the file's order.
using values4 = std::vector<float>;
const values4 startValues{1, 0, 1, 0};
const values4 maxValues{5, 1, 1, 24};
const values4 minValues{0, -1, 0, 0};
const values4 editedValues{2, 0.5f, 0.25f, 7};  // set before a restore

std::string element(const std::string& name, const std::string& text) {
    return "<" + name + ">\n    <val_0>" + text + "</val_0>\n</" + name + ">\n";
}

// A file that gives all four values the same text.
std::string allFour(const std::string& text) {
    return element("SHADER_CONTRAST", text) + element("SHADER_BRIGHTNESS", text) + element("SHADER_BLENDMIX", text) +
           element("SHADER_BLENDMODE", text);
}

// Puts exactly `bytes` at `path`.
void putFile(const std::string& path, const std::string& bytes) { ASSERT_TRUE(writeFile(path, bytes)) << path; }

// Runs `work`; should it still be running after a generous while (it is
// stuck in the open or a read of the FIFO at `fifo`), a writer comes and
// goes on the FIFO, which lets it finish, and the stall is reported.
bool finishesWithoutStalling(const std::function<void()>& work, const std::string& fifo) {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false, stalled = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        while (!finished) {
            if (done.wait_for(guard, std::chrono::seconds(10)) == std::cv_status::timeout && !finished) {
                stalled = true;
                int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) close(fd);
            }
        }
    });
    work();
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    return !stalled;
}

// A fresh working folder with data/ and an empty data/images (no picture
// is loaded, so no GL is needed), in which the application's panel is built
// by testApp::buildPanel after the test has put a settings file, or
// something else, at data/controlPanelSettings.xml.
class SettingsFile : public ::testing::Test {
protected:
    std::optional<AppDataFolder> folder;
    std::optional<WorkingDirectory> inFolder;
    std::unique_ptr<testApp> app;
    std::string buildOutput;

    void SetUp() override { enterFreshFolder(); }
    void TearDown() override { leaveFolder(); }

    // Also used to start over between the cases of a table.
    void enterFreshFolder() {
        setBuiltInDefaultColors();
        folder.emplace();
        inFolder.emplace(folder->root);
        ASSERT_TRUE(inFolder->entered());
        app = std::make_unique<testApp>();
    }
    void leaveFolder() {
        app.reset();
        inFolder.reset();
        folder.reset();
        setBuiltInDefaultColors();
    }

    void build() {
        CapturedOutput out;
        app->buildPanel();
        buildOutput = out.all();
        ASSERT_EQ(app->controlPanel().savedValues.size(), 4u);
    }
    values4 values() const {
        values4 now;
        for (const savedValueEntry& entry : app->controlPanel().savedValues) now.push_back(entry.element->values.floatAt(0));
        return now;
    }
    void setValues(const values4& wanted) {
        for (size_t i = 0; i < wanted.size(); ++i) app->controlPanel().savedValues[i].element->setValue(wanted[i], 0);
        ASSERT_EQ(values(), wanted);
    }
};

std::string describe(const values4& v) {
    std::ostringstream text;
    for (float x : v) text << x << " ";
    return text.str();
}

// What is put in the settings file's place.
enum class Place { file, missing, folder, fifo };

struct Case {
    const char* name;
    Place place;
    std::string bytes;
    values4 atStart;     // from the start values
    bool loadsOnRestore;
    values4 onRestore;   // from editedValues
};

std::vector<Case> settingsCases() {
    // A file after its second element is cut in the middle of the third: the
    // part that parsed counts at start, the whole file is refused on restore.
    const std::string whole = element("SHADER_CONTRAST", "2.5") + element("SHADER_BRIGHTNESS", "-0.5") +
                              element("SHADER_BLENDMIX", "0.1") + element("SHADER_BLENDMODE", "4");
    const std::string truncated = whole.substr(0, whole.find("0.1"));
    std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x01<\x02>", 23);
    std::string deep = element("SHADER_CONTRAST", "3");
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    const std::string huge = element("SHADER_CONTRAST", "3") + "<!--" +
                             std::string(ofxXmlSettings::maxFileBytes, 'x') + "-->\n";
    const values4 inRange{2.5f, -0.5f, 0.75f, 12};
    return {
        {"no file", Place::missing, "", startValues, false, editedValues},
        {"contrast 9", Place::file, element("SHADER_CONTRAST", "9"), {5, 0, 1, 0}, true, {5, 0.5f, 0.25f, 7}},
        {"blend mode 3", Place::file, element("SHADER_BLENDMODE", "3.000000"), {1, 0, 1, 3}, true, {2, 0.5f, 0.25f, 3}},
        {"all four in range", Place::file, element("SHADER_CONTRAST", "2.5") + element("SHADER_BRIGHTNESS", "-0.5") +
                                               element("SHADER_BLENDMIX", "0.75") + element("SHADER_BLENDMODE", "12"),
         inRange, true, inRange},
        {"empty tags keep the values", Place::file, allFour(""), startValues, true, editedValues},
        {"nan", Place::file, allFour("nan"), startValues, true, editedValues},
        {"inf", Place::file, allFour("inf"), maxValues, true, maxValues},
        {"-inf", Place::file, allFour("-inf"), minValues, true, minValues},
        {"1e999", Place::file, allFour("1e999"), maxValues, true, maxValues},
        {"-1e999", Place::file, allFour("-1e999"), minValues, true, minValues},
        {"1e40", Place::file, allFour("1e40"), maxValues, true, maxValues},
        {"-1e40", Place::file, allFour("-1e40"), minValues, true, minValues},
        {"abc is 0, then clamped", Place::file, allFour("abc"), {0, 0, 0, 0}, true, {0, 0, 0, 0}},
        {"empty file", Place::file, "", startValues, false, editedValues},
        {"binary", Place::file, binary, startValues, false, editedValues},
        {"truncated", Place::file, truncated, {2.5f, -0.5f, 1, 0}, false, editedValues},
        {"folder", Place::folder, "", startValues, false, editedValues},
        {"fifo", Place::fifo, "", startValues, false, editedValues},
        {"100 000 levels deep", Place::file, deep, startValues, false, editedValues},
        {"over 1 MiB", Place::file, huge, startValues, false, editedValues},
    };
}

void putInPlace(const Case& c) {
    std::filesystem::remove_all(settingsPath);
    switch (c.place) {
        case Place::file: putFile(settingsPath, c.bytes); break;
        case Place::missing: break;
        case Place::folder: ASSERT_EQ(mkdir(settingsPath, 0700), 0); break;
        case Place::fifo: ASSERT_EQ(mkfifo(settingsPath, 0600), 0); break;
    }
}

}  // namespace

// --- Reading ----------------------------------------------------------------------

TEST_F(SettingsFile, AtStartValuesComeFromTheFileClampedAndBadFilesAreIgnoredSilently) {
    for (const Case& c : settingsCases()) {
        leaveFolder();
        enterFreshFolder();
        putInPlace(c);
        ASSERT_TRUE(finishesWithoutStalling([&] { build(); }, settingsPath)) << c.name << ": the start stalled";
        EXPECT_EQ(values(), c.atStart) << c.name << ": got " << describe(values());
        EXPECT_EQ(buildOutput, announcement) << c.name;
        EXPECT_EQ(app->controlPanel().settingsFileName, "controlPanelSettings.xml") << c.name;
    }
}

TEST_F(SettingsFile, OnRestoreBadFilesAreReportedAndChangeNothingAndGoodOnesClamp) {
    for (const Case& c : settingsCases()) {
        leaveFolder();
        enterFreshFolder();
        build();
        setValues(editedValues);
        putInPlace(c);
        CapturedOutput out;
        ASSERT_TRUE(finishesWithoutStalling([&] { app->controlPanel().restoreSettings(); }, settingsPath))
            << c.name << ": the restore stalled";
        EXPECT_EQ(values(), c.onRestore) << c.name << ": got " << describe(values());
        EXPECT_EQ(out.all(), c.loadsOnRestore ? "" : restoreError) << c.name;
    }
}

TEST_F(SettingsFile, BlendModeThreeSelectsMultiplyAtStart) {
    putFile(settingsPath, element("SHADER_BLENDMODE", "3.000000"));
    build();
    EXPECT_EQ(app->controlPanel().lookupInt("SHADER_BLENDMODE", 0), 3);
    EXPECT_EQ(blendModeNames[3], "Multiply");
    app->pullParameters();
    EXPECT_EQ(app->parameters().blendMode, 3);
}

// --- Saving ----------------------------------------------------------------------

TEST_F(SettingsFile, SaveOfTheStartValuesWritesExactlyTheFourElements) {
    build();
    CapturedOutput out;
    app->controlPanel().saveSettings();
    EXPECT_EQ(readFile(settingsPath),
              "<SHADER_CONTRAST>\n"
              "    <val_0>1.000000</val_0>\n"
              "</SHADER_CONTRAST>\n"
              "<SHADER_BRIGHTNESS>\n"
              "    <val_0>0.000000</val_0>\n"
              "</SHADER_BRIGHTNESS>\n"
              "<SHADER_BLENDMIX>\n"
              "    <val_0>1.000000</val_0>\n"
              "</SHADER_BLENDMIX>\n"
              "<SHADER_BLENDMODE>\n"
              "    <val_0>0.000000</val_0>\n"
              "</SHADER_BLENDMODE>\n");
    EXPECT_EQ(out.all(), "");
}

TEST_F(SettingsFile, ElementsThePanelDoesNotKnowKeepTheirPlaceThroughSaves) {
    putFile(settingsPath, "<EXTRA>\n    <keep>yes</keep>\n</EXTRA>\n" + element("SHADER_BRIGHTNESS", "0.5") +
                                "<OTHER version=\"2\">note</OTHER>\n");
    build();
    for (float contrast : {2.0f, 3.0f, 4.5f}) {
        setValues({contrast, 0.25f, 0.5f, 6});
        app->controlPanel().saveSettings();
    }
    EXPECT_EQ(readFile(settingsPath), "<EXTRA>\n    <keep>yes</keep>\n</EXTRA>\n" +
                                          element("SHADER_BRIGHTNESS", "0.250000") +
                                          "<OTHER version=\"2\">note</OTHER>\n" +
                                          element("SHADER_CONTRAST", "4.500000") +
                                          element("SHADER_BLENDMIX", "0.500000") +
                                          element("SHADER_BLENDMODE", "6.000000"));
}

TEST_F(SettingsFile, AFailedRestoreKeepsTheUnknownElementsForTheNextSave) {
    const std::string extra = "<EXTRA>\n    <keep>yes</keep>\n</EXTRA>\n";
    putFile(settingsPath, extra + allFour("0.5"));
    build();
    putFile(settingsPath, "<SHADER_CONTRAST>\n    <val_0>3");  // broken by another program
    {
        CapturedOutput out;
        app->controlPanel().restoreSettings();
        EXPECT_EQ(out.all(), restoreError);
    }
    EXPECT_EQ(values(), (values4{0.5f, 0.5f, 0.5f, 0.5f}));
    app->controlPanel().saveSettings();
    EXPECT_EQ(readFile(settingsPath), extra + allFour("0.500000"));
}

// --- Restoring -------------------------------------------------------------------

TEST_F(SettingsFile, RestoreBringsBackTheLastSaveAndAnnouncesOnlyAfterStartUp) {
    struct recorder {
        std::vector<guiCallbackData> received;
        void onEvent(guiCallbackData& data) { received.push_back(data); }
    } panelWide, group;
    // Listening before the panel exists: the values read at start must not
    // be announced, since the events are connected only afterwards.
    ofAddListener(app->controlPanel().elementEvent, &panelWide, &recorder::onEvent);
    putFile(settingsPath, allFour("0.5"));
    build();
    EXPECT_EQ(values(), (values4{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(panelWide.received.empty()) << "announced at start-up";
    ofAddListener(app->controlPanel().eventOfTab(0), &group, &recorder::onEvent);

    setValues({3, -0.75f, 0.2f, 4});
    app->controlPanel().saveSettings();
    setValues(editedValues);
    CapturedOutput out;
    app->controlPanel().restoreSettings();
    EXPECT_EQ(values(), (values4{3, -0.75f, 0.2f, 4}));
    EXPECT_EQ(out.all(), "");

    struct Want {
        const char* elementName;
        const char* xmlName;
        int kind;
        float value;
    } wants[] = {{"Contrast", "SHADER_CONTRAST", guiValueFloat, 3},
                 {"Brightness", "SHADER_BRIGHTNESS", guiValueFloat, -0.75f},
                 {"Blend Mix", "SHADER_BLENDMIX", guiValueFloat, 0.2f},
                 {"Blendmode", "SHADER_BLENDMODE", guiValueInt, 4}};
    ASSERT_EQ(panelWide.received.size(), std::size(wants));
    EXPECT_EQ(group.received.size(), std::size(wants));
    for (size_t i = 0; i < std::size(wants); ++i) {
        const guiCallbackData& got = panelWide.received[i];
        EXPECT_EQ(got.elementName, wants[i].elementName);
        EXPECT_EQ(got.xmlName, wants[i].xmlName);
        ASSERT_FALSE(got.values.empty()) << wants[i].elementName;
        EXPECT_EQ(got.values[0].kind, wants[i].kind) << wants[i].elementName;
        EXPECT_FLOAT_EQ(wants[i].kind == guiValueInt ? float(got.values[0].intValue) : got.values[0].floatValue,
                        wants[i].value)
            << wants[i].elementName;
    }
    ASSERT_EQ(panelWide.received[3].values.size(), 2u);
    EXPECT_EQ(panelWide.received[3].values[1].textValue, blendModeNames[4]);
}
