// The four element types' rules that need no drawing: the slider's pointer
// rules, the drop-down's layout, choice, folding and record, the file
// lister's click mapping, double click, scroll bar and record, and where the
// tab places real elements. Elements are made through the container's
// factories on a one-tab container and driven in their tab's coordinates.
//
// The file lister maps clicks with the layout of the last frame drawn
// (firstRow, endRow, rowHeight, which only a draw computes); here those
// fields are set as a draw of the 150 x 300 lister would leave them, and
// tests/gl/panelElementTests.cpp checks that a real draw leaves them so.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blendModeNames.h"
#include "ofTime.h"
#include "ofWindowState.h"
#include "ofxControlPanel.h"
#include "tempFolder.h"

namespace {

// Every record an element's event carried.
struct eventLog {
    // Copies in the order they were raised, so a test can look at the first, the last or the count
    // after the element has moved on.
    std::vector<guiCallbackData> records;
    void onEvent(guiCallbackData& data) { records.push_back(data); }
    // Registers this log by address. Tests call it after the element is made, so the log starts
    // with what the test itself causes.
    void listenTo(guiBaseObject& element) { ofAddListener(element.elementEvent, this, &eventLog::onEvent); }
};

// The framework's clock held at `now` until the end of the scope.
struct fakeClock {
    uint64_t now = 1000;
    fakeClock() {
        // The lambda reads `now` through this object at each call, so a test moves time just by
        // assigning to the field.
        ofSetClockForTesting([this] { return now; });
    }
    // The installed lambda points at this object, so it has to be replaced before the object goes.
    ~fakeClock() { ofSetClockForTesting({}); }
};

// A container with one 3-column tab, the factories' target (column 0). Its
// place and size do not matter here: elements are driven in tab coordinates.
class PanelElements : public ::testing::Test {
protected:
    eventLog events;  // outlives the container, whose elements it listens to
    ofxControlPanel panel;

    void SetUp() override {
        // Default colours are shared by the whole program. They are reset before any element is
        // made, and again in TearDown, so that tests do not depend on the order they run in.
        setBuiltInDefaultColors();
        panel.setup("P", 10, 10, 570, 680);
        panel.addTab("T", 3, false);
    }
    void TearDown() override { setBuiltInDefaultColors(); }

    // A press inside an element's hit area, dx and dy from its corner.
    static bool pressAt(guiBaseObject& element, float dx, float dy, bool isRelative = false) {
        // The hit area is read at the moment of the press, so after a change of size or place the
        // panel needs an update before the next call.
        return element.mousePress(element.hitRect.x + dx, element.hitRect.y + dy, isRelative);
    }
};

}  // namespace

// --- Slider ---------------------------------------------------------------------

TEST_F(PanelElements, SliderPointerRules) {
    // A 0..5 slider at 180 x 10 holding 1 (fraction 0.2). Press and drag x
    // are from the bar's left edge, or movements for relative drags (another
    // mouse button than the first).
    struct Step {
        // True for a press, false for a drag with the pointer already down.
        bool press;
        float x;
    };
    // A plain press maps its place on the bar to the range: 90 of 180 px is half of 0..5, so 2.5.
    // A relative drag is far finer: 90 px adds 0.05, and the -45 px after it takes 0.025 away,
    // which leaves 1.025.
    struct Case {
        const char* name;
        bool isRelative;
        std::vector<Step> steps;
        float wantValue;
        size_t wantNotifies;
    } cases[] = {
        {"press 90 px from the left edge", false, {{true, 90}}, 2.5f, 1},
        {"press on the right edge", false, {{true, 180}}, 5, 1},
        {"press on the left edge", false, {{true, 0}}, 0, 1},
        {"drags left of the bar pin the minimum and still notify", false, {{true, 90}, {false, -30}, {false, -60}}, 0, 3},
        {"drag right of the bar pins the maximum", false, {{true, 90}, {false, 400}}, 5, 2},
        {"other button: the press leaves the value and notifies", true, {{true, 90}}, 1, 1},
        {"other button: a 90 px drag adds a hundredth of the range", true, {{true, 90}, {false, 90}}, 1.05f, 2},
        {"other button: drags add up", true, {{true, 10}, {false, 90}, {false, -45}}, 1.025f, 3},
        {"a drag without a press", false, {{false, 90}}, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case adds its own slider, and the earlier ones stay stacked above it. That does not
        // disturb the case, because the slider is driven directly and its place is read from its
        // own hit area.
        guiTypeSlider* slider = panel.addSliderElement("Contrast", "SHADER_CONTRAST", 1, 0, 5, false);
        ASSERT_NE(slider, nullptr);
        panel.update();
        // The steps' distances and wanted values assume a bar of exactly this size, so a change of
        // layout stops the test here instead of giving puzzling values below.
        ASSERT_FLOAT_EQ(slider->hitRect.width, 180);
        ASSERT_FLOAT_EQ(slider->hitRect.height, 10);
        eventLog log;
        log.listenTo(*slider);
        for (const Step& s : c.steps) {
            if (s.press) {
                EXPECT_TRUE(pressAt(*slider, s.x, 5, c.isRelative)) << c.name;
            } else if (c.isRelative) {
                // In relative mode the first argument is a movement, so the bar's position is not
                // added.
                slider->trackPointer(s.x, 0, false, true);
            } else {
                slider->trackPointer(slider->hitRect.x + s.x, slider->hitRect.y + 5, false, false);
            }
        }
        EXPECT_NEAR(slider->values.floatAt(0), c.wantValue, 1e-4) << c.name;
        // The fraction is the value over 5 because the range starts at 0: a value of 1 is 0.2.
        EXPECT_NEAR(slider->values.fractionAt(0), c.wantValue / 5, 1e-5) << c.name;
        ASSERT_EQ(log.records.size(), c.wantNotifies) << c.name;
        for (const guiCallbackData& record : log.records) {
            EXPECT_EQ(record.elementName, "Contrast") << c.name;
            EXPECT_EQ(record.xmlName, "SHADER_CONTRAST") << c.name;
            ASSERT_EQ(record.values.size(), 1u) << c.name;
            EXPECT_EQ(record.values[0].kind, guiValueFloat) << c.name;
        }
        // The case that drags without a press has no record, and back() on an empty vector is
        // undefined.
        if (!log.records.empty()) {
            EXPECT_NEAR(log.records.back().values[0].floatValue, c.wantValue, 1e-4) << c.name;
        }
        slider->mouseRelease();
        // Were the slider still following the pointer, 150 of 180 px would set it to about 4.17
        // and add a record.
        slider->trackPointer(slider->hitRect.x + 150, slider->hitRect.y + 5, false, false);
        EXPECT_NEAR(slider->values.floatAt(0), c.wantValue, 1e-4) << c.name << ": a drag after the release";
        EXPECT_EQ(log.records.size(), c.wantNotifies) << c.name << ": a drag after the release";
    }
}

// The value stays a float even for an int slider; the label alone is cut to a whole number. At 179
// of 180 px the value is 9.944 and the label says 9, so 10 shows at the very right edge.
TEST_F(PanelElements, IntSliderMovesContinuouslyAndShowsTheTruncatedValue) {
    struct Case {
        float pressX;
        float wantValue;
        const char* wantLabel;
    } cases[] = {{90, 5.0f, "Steps 5"}, {99, 5.5f, "Steps 5"}, {179, 9.944f, "Steps 9"}, {180, 10, "Steps 10"}};
    for (const Case& c : cases) {
        guiTypeSlider* slider = panel.addSliderElement("Steps", "STEPS", 0, 0, 10, true);
        panel.update();
        eventLog log;
        log.listenTo(*slider);
        ASSERT_TRUE(pressAt(*slider, c.pressX, 5));
        // The label is rebuilt by update, not by the press, so it is read after this call.
        slider->update();
        EXPECT_NEAR(slider->values.floatAt(0), c.wantValue, 1e-3) << c.pressX;
        EXPECT_EQ(slider->labelString, c.wantLabel) << c.pressX;
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_NEAR(log.records[0].values[0].floatValue, c.wantValue, 1e-3) << "the record carries the float";
    }
}

// --- Text drop-down -----------------------------------------------------------

TEST_F(PanelElements, DropDownBoxIsOneRowClosedAndEveryRowOpen) {
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 0, blendModeNames);
    ASSERT_NE(dropDown, nullptr);
    ASSERT_EQ(dropDown->entries.size(), 25u);
    panel.update();
    EXPECT_EQ(dropDownRowHeight, 15);
    // Kept from the closed state, to show later that unfolding moves neither the element nor its
    // box.
    const float top = dropDown->boundsRect.y;
    EXPECT_FLOAT_EQ(dropDown->hitRect.width, 180) << "the widest name (11 characters) needs only 107";
    EXPECT_FLOAT_EQ(dropDown->hitRect.height, 15);
    EXPECT_FLOAT_EQ(dropDown->hitRect.y - top, 18);

    ASSERT_TRUE(pressAt(*dropDown, 10, 5));
    EXPECT_TRUE(dropDown->isOpen);
    // The click that opens the list ends with a release, and a release can also fold it. This one
    // must not, or the list would close before a row could be chosen.
    dropDown->mouseRelease();
    EXPECT_TRUE(dropDown->isOpen) << "the release of the press that opened it";
    // The press sets isOpen, but the box takes its new height in update: 25 rows of 15 px are 375.
    panel.update();
    EXPECT_FLOAT_EQ(dropDown->hitRect.width, 180);
    EXPECT_FLOAT_EQ(dropDown->hitRect.height, 375);
    EXPECT_FLOAT_EQ(dropDown->hitRect.y - top, 18);
    EXPECT_FLOAT_EQ(dropDown->boundsRect.y, top);
    EXPECT_FLOAT_EQ(dropDown->boundsRect.height, 375);
}

// A line between two rows belongs to the row above: 15 is still row 0 and 15.5 is row 1. So 360,
// where row 24 begins, gives 23, and the bottom edge at 375 gives the last row, 24. The choice is
// made on the press, before any release.
TEST_F(PanelElements, DropDownPressOnTheOpenListChoosesTheRowUnderIt) {
    struct Case {
        float lx, ly;
        int wantRow;
    } cases[] = {
        {10, 0, 0},    {10, 15, 0},  {10, 15.5f, 1}, {10, 106, 7},
        {10, 360, 23}, {10, 375, 24}, {0, 200, 13},  {180, 200, 13},  // both side edges count
    };
    // Starts on row 3, which no case chooses, so the first case has to change the value. The last
    // two cases both want 13, so the final one also covers choosing the row already chosen.
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 3, blendModeNames);
    eventLog log;
    log.listenTo(*dropDown);
    for (const Case& c : cases) {
        // Folds the hit area back to one row after the previous case, so that the opening press
        // lands on the closed box.
        panel.update();
        ASSERT_TRUE(pressAt(*dropDown, 10, 5));
        dropDown->mouseRelease();
        panel.update();
        ASSERT_TRUE(dropDown->isOpen);
        EXPECT_TRUE(log.records.empty()) << "opening notifies nothing";

        EXPECT_TRUE(pressAt(*dropDown, c.lx, c.ly)) << c.lx << ", " << c.ly;
        EXPECT_FALSE(dropDown->isOpen) << c.lx << ", " << c.ly;
        EXPECT_FLOAT_EQ(dropDown->values.floatAt(0), float(c.wantRow)) << c.lx << ", " << c.ly;
        EXPECT_EQ(log.records.size(), 1u) << c.lx << ", " << c.ly;
        // The release that follows a choice must leave the list folded.
        dropDown->mouseRelease();
        EXPECT_FALSE(dropDown->isOpen);
        log.records.clear();
    }
}

TEST_F(PanelElements, DropDownChoosingRowSevenSendsItsIndexAndText) {
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 0, blendModeNames);
    eventLog log;
    log.listenTo(*dropDown);
    panel.update();
    pressAt(*dropDown, 10, 5);
    dropDown->mouseRelease();
    panel.update();
    // Row 7 covers 105 to 120 px, so 112 is near its middle, clear of both borders.
    ASSERT_TRUE(pressAt(*dropDown, 10, 7 * 15 + 7));

    ASSERT_EQ(log.records.size(), 1u);
    // Refers to an element of the vector, which a later notification may reallocate. It is not
    // used once the second choice below has been made.
    const guiCallbackData& record = log.records[0];
    EXPECT_EQ(record.elementName, "Blendmode");
    EXPECT_EQ(record.xmlName, "SHADER_BLENDMODE");
    ASSERT_EQ(record.values.size(), 2u);
    EXPECT_EQ(record.values[0].kind, guiValueInt);
    EXPECT_EQ(record.values[0].intValue, 7);
    EXPECT_EQ(record.values[1].kind, guiValueText);
    EXPECT_EQ(record.values[1].textValue, blendModeNames[7]);
    EXPECT_EQ(record.values[1].textValue, "Difference");
    // The label takes up the new index at the next update.
    panel.update();
    EXPECT_EQ(dropDown->labelString, "Blendmode 7");

    // Choosing the chosen row again still notifies.
    pressAt(*dropDown, 10, 5);
    dropDown->mouseRelease();
    panel.update();
    pressAt(*dropDown, 10, 7 * 15 + 7);
    EXPECT_EQ(log.records.size(), 2u);
}

TEST_F(PanelElements, DropDownFoldsOnAReleaseAfterAPressElsewhereWithoutAChoice) {
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 3, blendModeNames);
    eventLog log;
    log.listenTo(*dropDown);
    panel.update();
    // Window pixels: the container's hit area, then the tab's, then the box.
    guiTypePanel* tab = panel.tabs[0];
    // Each level's hit area is the origin for the coordinates inside it, so the three offsets are
    // added. This test goes through the container because a press elsewhere has to be seen by the
    // panel, not by the drop-down.
    const float boxX = panel.hitRect.x + tab->hitRect.x + dropDown->hitRect.x;
    const float boxY = panel.hitRect.y + tab->hitRect.y + dropDown->hitRect.y;
    ASSERT_TRUE(panel.mousePressed(boxX + 10, boxY + 5, 0));
    panel.mouseReleased();
    panel.update();
    ASSERT_TRUE(dropDown->isOpen);

    struct Case {
        const char* name;
        float x, y;
    } cases[] = {{"elsewhere on the tab", boxX + 300, boxY + 100}, {"the title bar", 300, 15}};
    for (const Case& c : cases) {
        // The case before folded the list, so it is opened again here. The first case finds it
        // open already.
        if (!dropDown->isOpen) {
            panel.mousePressed(boxX + 10, boxY + 5, 0);
            panel.mouseReleased();
            panel.update();
        }
        ASSERT_TRUE(dropDown->isOpen) << c.name;
        EXPECT_TRUE(panel.mousePressed(c.x, c.y, 0)) << c.name;
        // Folding waits for the release: closing on the press would shrink the list while the
        // button is still down.
        EXPECT_TRUE(dropDown->isOpen) << c.name << ": still open until the release";
        panel.mouseReleased();
        EXPECT_FALSE(dropDown->isOpen) << c.name;
        EXPECT_FLOAT_EQ(dropDown->values.floatAt(0), 3) << c.name;
        EXPECT_TRUE(log.records.empty()) << c.name;
        // The release clears isOpen, and the hit area returns to one row at this update.
        panel.update();
        EXPECT_FLOAT_EQ(dropDown->hitRect.height, 15) << c.name;
    }
}

TEST_F(PanelElements, DropDownWidensToItsWidestEntryFromTheNextUpdateAndNeverNarrows) {
    const std::string wide(30, 'w');  // 30 * 7.995 = 239.85, truncated 239
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("D", "D", 0, {"short", wide, "x"});
    EXPECT_FLOAT_EQ(dropDown->boundsRect.width, 180) << "before the first update";
    panel.update();
    // The text's 239 px plus 20 more make 259, which beats the default of 180.
    EXPECT_FLOAT_EQ(dropDown->boundsRect.width, 239 + 15 + 5);
    EXPECT_FLOAT_EQ(dropDown->hitRect.width, 259);
    // Entries can be replaced directly. The new ones would fit in 180, so a width that followed
    // them would shrink here.
    dropDown->entries = {"a", "b", "c"};
    panel.update();
    EXPECT_FLOAT_EQ(dropDown->boundsRect.width, 259) << "never narrower";
}

TEST_F(PanelElements, DropDownSetValueClampsToTheEntries) {
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 0, blendModeNames);
    struct Case {
        float value, want;
    } cases[] = {{40, 24}, {-3, 0}, {24, 24}, {12.5f, 12.5f}};
    // With 25 entries the limits are 0 and 24. A value between them keeps its fraction, so 12.5 is
    // stored as it is.
    for (const Case& c : cases) {
        dropDown->setValue(c.value, 0);
        EXPECT_FLOAT_EQ(dropDown->values.floatAt(0), c.want) << c.value;
    }
    // Relies on 12.5 being the last case of the table.
    EXPECT_FLOAT_EQ(dropDown->values.intAt(0), 12) << "the index is the value truncated";
}

TEST_F(PanelElements, OpenDropDownTakesPressesOverTheElementsAddedAfterIt) {
    // The tab hands a press to the first child that takes it: the drop-down,
    // added first, wins over the slider under its unfolded list.
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("Blendmode", "SHADER_BLENDMODE", 0, blendModeNames);
    guiTypeSlider* slider = panel.addSliderElement("Contrast", "SHADER_CONTRAST", 1, 0, 5, false);
    eventLog sliderLog;
    sliderLog.listenTo(*slider);
    panel.update();
    guiTypePanel* tab = panel.tabs[0];
    const float originX = panel.hitRect.x + tab->hitRect.x, originY = panel.hitRect.y + tab->hitRect.y;
    // The middle of the slider's bar, in window pixels, so a press that reaches the slider sets
    // half of 0..5.
    const float barX = originX + slider->hitRect.x + 90, barY = originY + slider->hitRect.y + 5;

    // Closed: the press reaches the slider.
    panel.mousePressed(barX, barY, 0);
    panel.mouseReleased();
    EXPECT_FLOAT_EQ(slider->values.floatAt(0), 2.5f);
    EXPECT_EQ(sliderLog.records.size(), 1u);

    panel.mousePressed(originX + dropDown->hitRect.x + 10, originY + dropDown->hitRect.y + 5, 0);
    panel.mouseReleased();
    panel.update();
    ASSERT_TRUE(dropDown->isOpen);
    panel.mousePressed(barX + 40, barY, 0);  // 130 px into the bar
    // Had the slider taken this press, 130 of 180 px would have set it to about 3.61.
    EXPECT_EQ(slider->pressState, 0);
    panel.mouseReleased();
    EXPECT_FLOAT_EQ(slider->values.floatAt(0), 2.5f) << "the slider under the list is not touched";
    EXPECT_EQ(sliderLog.records.size(), 1u);
    // The row is worked out from the two hit areas, so the test holds if the spacing changes. With
    // the slider 49 px below the drop-down, the press is 54 px into the list, which is row 3.
    const int rowUnderThePointer = int((slider->hitRect.y + 5 - dropDown->hitRect.y) / 15);
    EXPECT_FLOAT_EQ(dropDown->values.floatAt(0), float(rowUnderThePointer));
    EXPECT_FALSE(dropDown->isOpen);
}

// --- File lister ----------------------------------------------------------------

namespace {

// A folder of `count` empty files entry00, entry01, ... listed into `list`
// through an absolute path (which skips the data folder rule).
std::string listEmptyFiles(dirFileList& list, int count) {
    const std::string folder = makeTempDir();
    for (int i = 0; i < count; ++i) {
        char name[16];
        // Two digits keep the names in number order when sorted as text, so row 2 is entry02.
        // Counts above 100 would break that.
        std::snprintf(name, sizeof name, "entry%02d", i);
        // Writes a single zero byte to each file. The temporary stream closes at the end of the
        // statement, so the files are complete before they are listed.
        std::ofstream(folder + "/" + name).put('\0');
    }
    EXPECT_EQ(list.listFolder(folder), count);
    return folder;
}

class FileListerRules : public PanelElements {
protected:
    dirFileList list;
    std::string folder;
    guiTypeFileLister* lister = nullptr;

    void SetUp() override {
        // The base class makes the panel and its tab, which the lister is added to, so it goes
        // first.
        PanelElements::SetUp();
        folder = listEmptyFiles(list, 30);
        lister = panel.addFileListerElement("Base Chooser", list, 150, 300);
        ASSERT_NE(lister, nullptr);
        panel.update();
        ASSERT_FLOAT_EQ(lister->hitRect.height, 300);
        events.listenTo(*lister);
        // No draw happens in these tests. Without this the lister would have no rows to map a
        // click to, as the case with nothing drawn shows.
        drewRows(0, 20);
    }
    // The layout a draw of the 150 x 300 lister leaves (checked by the GL tests).
    void drewRows(int first, int end) {
        // The rows run from `first` up to but not including `end`: 0 and 20 mean rows 0 to 19,
        // which at 15 px each fill the 300 px.
        lister->firstRow = first;
        lister->endRow = end;
        lister->rowHeight = 15;
    }
    // A whole click, since a press left without its release could carry over into the next one.
    void click(float dx, float dy) {
        pressAt(*lister, dx, dy);
        lister->mouseRelease();
    }
};

}  // namespace

// The distance is scaled over the height the rows take up, then cut to a whole row. With 5 rows
// that is 75 px, so 44 gives 2.93 and row 2, while 100 lies past them and is held to row 4. The
// bottom edge at 300 would give 20 and is held to 19.
TEST_F(FileListerRules, ClickMapsToTheRowsOfTheLastDraw) {
    struct Case {
        const char* name;
        int firstRow, endRow;
        float dy;
        int wantRow;
    } cases[] = {
        {"40 below the top, 20 rows shown (40 / 300 * 20)", 0, 20, 40, 2},
        {"on the top edge", 0, 20, 0, 0},
        {"on the bottom edge", 0, 20, 300, 19},
        {"5 rows shown, 100 below: the last row shown", 0, 5, 100, 4},
        {"5 rows shown, 74 below", 0, 5, 74, 4},
        {"5 rows shown, 44 below", 0, 5, 44, 2},
        {"rows 14 to 29 shown, 40 below (14 + 40 / 240 * 16)", 14, 30, 40, 16},
        {"nothing drawn yet: no row", 0, 0, 40, -1},
    };
    for (const Case& c : cases) {
        drewRows(c.firstRow, c.endRow);
        // Forgets the last click. Two cases in a row hit row 4, and on the real clock they would
        // come close enough together to count as a double click.
        lister->lastClickRow = -1;
        click(60, c.dy);
        EXPECT_EQ(lister->lastClickRow, c.wantRow) << c.name;
        EXPECT_EQ(lister->selectedRow, -1) << c.name << ": a single click only marks";
        EXPECT_FALSE(lister->draggingBar) << c.name;
    }
    EXPECT_TRUE(events.records.empty());
}

// A press is compared with the one just before it, and the gap must be under 500 ms. Presses at
// 1000, 1200 and 1400 therefore select twice. With 1000, 1500 and 1999 the first gap is too long,
// but the second press still starts a new pair and the third completes it 499 ms later.
TEST_F(FileListerRules, SecondPressOnTheSameRowWithin500MsSelectsIt) {
    struct Case {
        const char* name;
        std::vector<float> dys;
        std::vector<uint64_t> times;
        int wantSelected;
        size_t wantNotifies;
        int wantLastClick;
    } cases[] = {
        {"same row 499 ms apart", {40, 40}, {1000, 1499}, 2, 1, 2},
        {"same row 500 ms apart", {40, 40}, {1000, 1500}, -1, 0, 2},
        {"different rows within 500 ms", {40, 70}, {1000, 1100}, -1, 0, 4},
        {"a third quick press fires again", {40, 40, 40}, {1000, 1200, 1400}, 2, 2, 2},
        {"a late second press starts a new pair", {40, 40, 40}, {1000, 1500, 1999}, 2, 1, 2},
    };
    for (const Case& c : cases) {
        fakeClock clock;
        lister->lastClickRow = lister->selectedRow = -1;
        // Puts the list on entry 0, so a case that selects nothing can be told from one that
        // selects row 2.
        list.selectIndex(0);
        events.records.clear();
        for (size_t i = 0; i < c.dys.size(); ++i) {
            clock.now = c.times[i];
            click(60, c.dys[i]);
        }
        EXPECT_EQ(lister->selectedRow, c.wantSelected) << c.name;
        EXPECT_EQ(list.getSelectedIndex(), c.wantSelected < 0 ? 0 : c.wantSelected) << c.name;
        EXPECT_EQ(events.records.size(), c.wantNotifies) << c.name;
        EXPECT_EQ(lister->lastClickRow, c.wantLastClick) << c.name;
        // The time is stored on each press, whether or not it selected something.
        EXPECT_EQ(lister->lastClickTime, int64_t(c.times.back())) << c.name;
    }
}

// The bar takes presses left of 20 px and the rows those right of it; exactly 20 belongs to
// neither. At half the height the bar scrolls to 0.5 and a row click gives 150 / 300 * 20, row 10.
TEST_F(FileListerRules, PressOnTheBarsRightEdgeNeitherScrollsNorMarks) {
    struct Case {
        float dx;
        bool wantDragging;
        float wantScroll;
        int wantLastClick;
    } cases[] = {{0, true, 0.5f, -1}, {19.5f, true, 0.5f, -1}, {20, false, 0, -1}, {20.5f, false, 0, 10}};
    for (const Case& c : cases) {
        lister->scrollPosition = 0;
        lister->lastClickRow = -1;
        ASSERT_TRUE(pressAt(*lister, c.dx, 150)) << c.dx;
        EXPECT_EQ(lister->draggingBar, c.wantDragging) << c.dx;
        EXPECT_FLOAT_EQ(lister->scrollPosition, c.wantScroll) << c.dx;
        EXPECT_EQ(lister->lastClickRow, c.wantLastClick) << c.dx;
        lister->mouseRelease();
        EXPECT_FALSE(lister->draggingBar) << c.dx;
    }
}

// The scroll position is the pointer's height over the lister's, held to 0..1: 30 of 300 px is
// 0.1. Once the bar is held the pointer's x no longer matters, so moving over the list keeps
// scrolling.
TEST_F(FileListerRules, ScrollBarFollowsTheDragUntilTheRelease) {
    const float x = lister->hitRect.x, y = lister->hitRect.y;
    ASSERT_TRUE(pressAt(*lister, 5, 30));
    EXPECT_TRUE(lister->draggingBar);
    EXPECT_FLOAT_EQ(lister->scrollPosition, 0.1f) << "the press itself scrolls";
    struct Step {
        const char* name;
        float x, y, wantScroll;
    } steps[] = {
        {"to the bottom edge", x + 5, y + 300, 1},
        {"below the bottom", x + 5, y + 400, 1},
        {"over the list", x + 100, y + 150, 0.5f},
        {"above the top", x + 5, y - 20, 0},
    };
    for (const Step& s : steps) {
        lister->trackPointer(s.x, s.y, false, false);
        EXPECT_FLOAT_EQ(lister->scrollPosition, s.wantScroll) << s.name;
    }
    EXPECT_EQ(lister->lastClickRow, -1) << "a bar drag marks no row";
    lister->mouseRelease();
    // Halfway down would give 0.5 if the bar were still held; the 0 left by the last step has to
    // stay.
    lister->trackPointer(x + 5, y + 150, false, false);
    EXPECT_FLOAT_EQ(lister->scrollPosition, 0) << "after the release";
    EXPECT_FALSE(lister->draggingBar);
    EXPECT_TRUE(events.records.empty());
}

TEST_F(FileListerRules, RecordCarriesTheRowThePathAndTheName) {
    fakeClock clock;
    click(60, 40);
    clock.now += 100;
    click(60, 40);
    ASSERT_EQ(events.records.size(), 1u);
    const guiCallbackData& record = events.records[0];
    EXPECT_EQ(record.elementName, "Base Chooser");
    // The caller gave no XML name: the lister makes it from the title, in capitals with an
    // underscore for the space.
    EXPECT_EQ(record.xmlName, "BASE_CHOOSER");
    ASSERT_EQ(record.values.size(), 3u);
    EXPECT_EQ(record.values[0].kind, guiValueInt);
    EXPECT_EQ(record.values[0].intValue, 2);
    EXPECT_EQ(record.values[1].kind, guiValueText);
    EXPECT_EQ(record.values[1].textValue, folder + "/entry02");
    EXPECT_EQ(record.values[2].kind, guiValueText);
    EXPECT_EQ(record.values[2].textValue, "entry02");

    // Calls notify directly with the list taken away. The record keeps its three values, so a
    // listener can index them without checking, and the row still comes from selectedRow.
    lister->fileList = nullptr;
    lister->notify();
    ASSERT_EQ(events.records.size(), 2u);
    ASSERT_EQ(events.records[1].values.size(), 3u);
    EXPECT_EQ(events.records[1].values[0].intValue, 2);
    EXPECT_EQ(events.records[1].values[1].textValue, "") << "no list: empty texts";
    EXPECT_EQ(events.records[1].values[2].textValue, "");
}

TEST_F(FileListerRules, PressingKeepsTheFrameColour) {
    pressAt(*lister, 60, 40);
    EXPECT_EQ(lister->outlineColor.state, 1);
    EXPECT_FLOAT_EQ(lister->outlineColor.currentColor().a, 180 / 255.0f);
    // Shows that the press did switch the element to its pressed colours, so the unchanged outline
    // is not merely a press that missed.
    EXPECT_FLOAT_EQ(lister->foregroundColor.currentColor().b, 220 / 255.0f) << "the other colours do change";
}

// --- Tab placement of real elements ---------------------------------------------

TEST_F(PanelElements, TabStacksRealElementsAndWidensTheColumn) {
    guiTypePanel* tab = panel.tabs[0];
    ASSERT_FLOAT_EQ(tab->columns[0].width, 50);
    guiTypeSlider* first = panel.addSliderElement("A", "A", 0, 0, 1, false);
    EXPECT_FLOAT_EQ(tab->columns[0].width, 180) << "a 180-wide slider widens the 50-wide column";
    // The first column starts at 20 and is now 180 wide, so the next one begins 16 px after its
    // end.
    EXPECT_FLOAT_EQ(tab->columns[1].x, 216);
    EXPECT_FLOAT_EQ(tab->columns[2].x, 262);
    guiTypeSlider* second = panel.addSliderElement("B", "B", 0, 0, 1, false);
    guiTypeTextDropDown* dropDown = panel.addDropDownElement("C", "C", 0, blendModeNames);
    guiTypeSlider* third = panel.addSliderElement("D", "D", 0, 0, 1, false);
    EXPECT_FLOAT_EQ(tab->columns[1].x, 216) << "elements as wide as the column change nothing";

    // A slider takes 28 + 16 of its column, a drop-down 33 + 16.
    struct Case {
        guiBaseObject* element;
        float wantY;
    } cases[] = {{first, 20}, {second, 64}, {dropDown, 108}, {third, 157}};
    panel.update();
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.element->boundsRect.x, 20) << c.element->name;
        EXPECT_FLOAT_EQ(c.element->boundsRect.y, c.wantY) << c.element->name;
        EXPECT_FLOAT_EQ(c.element->hitRect.y, c.wantY + 18) << c.element->name;
    }
    // The column's y is where the next element would go, just past the last slider.
    EXPECT_FLOAT_EQ(tab->columns[0].y, 157 + 44);
}

// --- The wheel and the keys over a file lister ----------------------------------------

// The first row shown as a draw computes it from the scroll position.
static int firstRowShown(const guiTypeFileLister& lister, int entries) {
    // Scroll position 1 means the last entry is the first row shown, hence entries - 1. The cut to
    // a whole number means a position even slightly short of 3 / 29 shows row 2.
    return static_cast<int>(static_cast<float>(entries - 1) * lister.scrollPosition);
}

TEST_F(FileListerRules, TheWheelScrollsThreeRowsANotchWithinTheList) {
    struct Case { int startRow, rows, wantFirst; } cases[] = {
        {0, 3, 3}, {3, 3, 6}, {6, -3, 3}, {1, -3, 0}, {27, 3, 29}, {0, 30, 29}, {29, -60, 0},
    };
    for (const Case& c : cases) {
        // The start row is reached through scrollRows itself, from the top, and is asserted before
        // the step under test.
        lister->scrollPosition = 0;
        lister->scrollRows(c.startRow);
        ASSERT_EQ(firstRowShown(*lister, 30), c.startRow);
        lister->scrollRows(c.rows);
        EXPECT_EQ(firstRowShown(*lister, 30), c.wantFirst) << c.startRow << " + " << c.rows;
        EXPECT_GE(lister->scrollPosition, 0.0f);
        EXPECT_LE(lister->scrollPosition, 1.0f);
    }
    EXPECT_TRUE(events.records.empty()) << "scrolling picks nothing";
    // Through the container: a notch down over the list (the selected tab's
    // hit area lies in the container's, the lister's in the tab's).
    lister->scrollPosition = 0;
    guiTypePanel* tab = panel.tabs[0];
    const float x = panel.hitRect.x + tab->hitRect.x + lister->hitRect.x + 50;
    const float y = panel.hitRect.y + tab->hitRect.y + lister->hitRect.y + 50;
    // A notch of -1 is downwards and moves three rows on; +1 brings them back.
    EXPECT_TRUE(panel.mouseScrolled(x, y, -1));
    EXPECT_EQ(firstRowShown(*lister, 30), 3);
    EXPECT_TRUE(panel.mouseScrolled(x, y, 1));
    EXPECT_EQ(firstRowShown(*lister, 30), 0);
    // Beside the list nothing scrolls; outside the panel the wheel is not its.
    EXPECT_TRUE(panel.mouseScrolled(x + 300, y, -1));
    EXPECT_EQ(firstRowShown(*lister, 30), 0);
    // The panel is 570 wide from x 10, so 1000 is well to its right.
    EXPECT_FALSE(panel.mouseScrolled(1000, 300, -1));
}

// A row already in view leaves the scroll position alone; otherwise the list moves just far
// enough. With 20 rows shown, picking 20 puts row 1 first and picking 29 puts row 10 first. Row 4
// then lies above and becomes the first itself.
TEST_F(FileListerRules, APickByKeySelectsAsADoubleClickDoesAndScrollsToTheRow) {
    ASSERT_TRUE(lister->pickRow(5));
    EXPECT_EQ(lister->selectedRow, 5);
    EXPECT_EQ(list.getSelectedIndex(), 5);
    ASSERT_EQ(events.records.size(), 1u);
    ASSERT_EQ(events.records[0].values.size(), 3u);
    EXPECT_EQ(events.records[0].values[0].intValue, 5);
    EXPECT_EQ(events.records[0].values[1].textValue, folder + "/entry05");
    EXPECT_EQ(events.records[0].values[2].textValue, "entry05");
    EXPECT_EQ(firstRowShown(*lister, 30), 0) << "row 5 shows already";
    // Row 20 is below the 20 rows shown: it becomes the last one shown.
    ASSERT_TRUE(lister->pickRow(20));
    EXPECT_EQ(firstRowShown(*lister, 30), 1);
    ASSERT_TRUE(lister->pickRow(29));
    EXPECT_EQ(firstRowShown(*lister, 30), 10);
    // Above the rows shown: it becomes the first one.
    ASSERT_TRUE(lister->pickRow(4));
    EXPECT_EQ(firstRowShown(*lister, 30), 4);
    // No such row: nothing changes, nothing is raised.
    const size_t raised = events.records.size();
    EXPECT_FALSE(lister->pickRow(30));
    EXPECT_FALSE(lister->pickRow(-1));
    EXPECT_EQ(events.records.size(), raised);
    EXPECT_EQ(lister->selectedRow, 4);
}

// --- The panel kept within reach ------------------------------------------------------

TEST_F(PanelElements, ADragKeepsFortyPixelsOfTheTitleBarInsideTheWindowTowardsTheRightAndTheBottom) {
    // The limits depend on the window: 1280 - 40 = 1240 across and 720 - 20 = 700 down. The
    // surface size is shared by the program, so the end of the test sets it back to 0 x 0.
    ofSetSurfaceSize(1280, 720);
    panel.update();
    struct Case { float toX, toY, wantX, wantY; } cases[] = {
        {400, 300, 390, 290},     // inside: as before
        {1270, 300, 1240, 290},   // past the right edge
        {400, 5000, 390, 700},    // past the bottom: the title bar's 20 stay
        {5000, 5000, 1240, 700},  // both
        {-500, -500, 0, 0},       // left and top as ever
    };
    for (const Case& c : cases) {
        // Each case drags from the same place, because the press at 20, 20 must land on the title
        // bar.
        panel.setPosition(10, 10);
        panel.update();
        ASSERT_TRUE(panel.mousePressed(20, 20, 0));  // the title bar, 10 in
        // The panel keeps the 10 px between its corner and the grab point, so a drag to 400, 300
        // puts it at 390, 290. Dragging to 1270 would give 1260 and is held to 1240.
        panel.mouseDragged(c.toX, c.toY, 0);
        panel.mouseReleased();
        EXPECT_FLOAT_EQ(panel.boundsRect.x, c.wantX) << c.toX << ", " << c.toY;
        EXPECT_FLOAT_EQ(panel.boundsRect.y, c.wantY) << c.toX << ", " << c.toY;
    }
    ofSetSurfaceSize(0, 0);
}
