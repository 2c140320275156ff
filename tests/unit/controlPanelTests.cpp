// Panel tab and container: column layout, the lock button, the container's
// layout numbers with the bitmap font, the element factory rule, ownership,
// the mouse chain from the container through a tab to an element, and the
// application's own panel as testApp::buildPanel makes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blendModeNames.h"
#include "guiTypePanel.h"
#include "ofxControlPanel.h"
#include "rectChecks.h"
#include "tempFolder.h"
#include "testApp.h"

namespace {

// An element that records the pointer calls that reach it.
struct probeElement : guiBaseObject {
    // One trackPointer call as the probe received it. pressState is the probe's own state at that
    // moment, so a test can tell that the element already counted as pressed when the call came.
    struct Track {
        float x, y;
        bool isFirstHit, isRelative;
        int pressState;
    };
    std::vector<Track> tracks;
    int releases = 0;
    // Counter raised by the destructor, or null when nobody counts. It must outlive the probe, so
    // a test declares it outside the scope that destroys the container.
    int* destroyed = nullptr;

    ~probeElement() override {
        if (destroyed) ++*destroyed;
    }
    void trackPointer(float x, float y, bool isFirstHit, bool isRelative) override {
        tracks.push_back({x, y, isFirstHit, isRelative, pressState});
    }
    // Counts the call and then hands it to the base class, which clears the pressed state. Without
    // that second step the tests that expect pressState 0 after a release would fail.
    void mouseRelease() override {
        ++releases;
        guiBaseObject::mouseRelease();
    }
};

// Returns a probe that belongs to the caller. A tab only refers to its children, so tests that add
// one to a bare tab delete it themselves; probes made through testPanel::addProbe belong to the
// container instead.
probeElement* makeProbe(float width, float height, const std::string& name = "probe") {
    probeElement* probe = new probeElement();
    probe->name = name;
    probe->setSize(width, height);
    return probe;
}

// The container with its factory rule reachable, and its settings buttons counted.
struct testPanel : ofxControlPanel {
    // The overrides only count, so a press on either button touches no settings file and a test
    // can check how often each one fired.
    int saves = 0, restores = 0;
    void saveSettings() override { ++saves; }
    void restoreSettings() override { ++restores; }

    // Adds a probe to the target tab and column, or returns null when there is no such tab. Name,
    // size and settings key are set in the callback because makeElement needs them when it stacks
    // the element and registers it for saving: the size decides where the next element goes, and
    // the key is copied into savedValues.
    probeElement* addProbe(float width, float height, bool saved = false, const std::string& xml = "") {
        return makeElement<probeElement>(saved, [&](probeElement& probe) {
            probe.name = "probe";
            probe.setSize(width, height);
            probe.setXmlName(xml);
        });
    }
};

// A container at the application's place and size (10, 10, 570 by 680 in
// its 720-high window) with one 3-column tab, made here so that probes can
// be added. The application's own panel is testApp::buildPanel's (the
// ApplicationPanel tests below).
void setUpOneTabContainer(testPanel& panel) {
    // The order matters: a tab must exist before it can be the target, and choosing a target tab
    // goes back to its first column, so the column is chosen last.
    panel.setup("Quorvane", 10, 10, 570, 680);
    panel.addTab("Shader settings", 3, false);
    panel.setTargetTab(0);
    panel.setTargetColumn(0);
}

class ControlPanel : public ::testing::Test {
protected:
    // The default colours are globals that new objects start from, and some tests change them.
    // Resetting them before each test keeps the results independent of the order in which the
    // tests run.
    void SetUp() override {
        setBuiltInDefaultColors();
    }
};

// A tab as the container makes it, relative to the container's hit area.
void setUpTab(guiTypePanel& tab) {
    // The numbers follow from the 570 by 680 container: the tab sits at (10, 20) in its hit area
    // and is 20 narrower and 60 lower, which gives 550 by 620. A new tab already has one column,
    // so two more make three.
    tab.setupPanel("Shader settings", 20, 20);
    tab.setPosition(10, 20);
    tab.setSize(550, 620);
    tab.addColumn(30);
    tab.addColumn(30);
}

}  // namespace

// --- Tab ----------------------------------------------------------------------

TEST_F(ControlPanel, TabColumnsStartAt20AndSelectColumnClamps) {
    // Columns are 16 apart: with column 0 at 20 and 50 wide, column 1 starts at 20 + 50 + 16 = 86,
    // and column 2 at 86 + 30 + 16 = 132.
    guiTypePanel tab;
    ASSERT_EQ(tab.columns.size(), 1u);
    expectRect(tab.columns[0], {20, 20, 30, 20}, "new tab's column");
    setUpTab(tab);
    ASSERT_EQ(tab.columns.size(), 3u);
    expectRect(tab.columns[0], {20, 20, 50, 20}, "column 0");
    expectRect(tab.columns[1], {86, 20, 30, 20}, "column 1");
    expectRect(tab.columns[2], {132, 20, 30, 20}, "column 2");

    // With three columns the valid indexes are 0 to 2. An index past the end selects the last
    // column (5 gives 2) and a negative one the first (-1 gives 0), so currentColumn can be used
    // as an index without a further check.
    struct Case {
        int index, selected;
    } cases[] = {{5, 2}, {-1, 0}, {1, 1}, {2, 2}, {0, 0}, {3, 2}};
    for (const Case& c : cases) {
        tab.selectColumn(c.index);
        EXPECT_EQ(tab.currentColumn, c.selected) << "selectColumn(" << c.index << ")";
    }
}

// The normal colour is set before setupPanel because that call copies it into the selected one.
// The foreground keeps its own selected colour, which shows that the copy is limited to the
// background and the outline.
TEST_F(ControlPanel, TabSetUpMakesBoxAndFrameLookTheSameWhenPressed) {
    guiTypePanel tab;
    tab.backgroundColor.setColor(0, 0, 0, 50);
    tab.setupPanel("T", 20, 20);
    EXPECT_FLOAT_EQ(tab.backgroundColor.selected.a, 50 / 255.0f);
    EXPECT_FLOAT_EQ(tab.outlineColor.selected.a, 180 / 255.0f);
    EXPECT_FLOAT_EQ(tab.foregroundColor.selected.b, 220 / 255.0f);  // only box and frame
}

TEST_F(ControlPanel, ElementsStackInTheirColumnAndWideOnesWidenIt) {
    guiTypePanel tab;
    setUpTab(tab);
    // Placed first, while column 1 still starts at 86, so that widening column 0 later has an
    // element to move.
    probeElement* inColumn1 = makeProbe(30, 10);
    tab.selectColumn(1);
    tab.addElement(inColumn1);

    tab.selectColumn(0);
    probeElement* exact = makeProbe(50, 10);
    tab.addElement(exact);
    EXPECT_FLOAT_EQ(tab.columns[0].width, 50) << "an element as wide as its column";
    EXPECT_FLOAT_EQ(tab.columns[1].x, 86);

    // Wider than the 50 of column 0, so the column grows to 180 and pushes the others right:
    // column 1 to 20 + 180 + 16 = 216, column 2 to 216 + 30 + 16 = 262.
    probeElement* wide = makeProbe(180, 10);
    tab.addElement(wide);
    EXPECT_FLOAT_EQ(tab.columns[0].width, 180);
    EXPECT_FLOAT_EQ(tab.columns[1].x, 216);
    EXPECT_FLOAT_EQ(tab.columns[2].x, 262);
    // A 180 x 10 element with a one-line label takes 28 + 16 of its column.
    EXPECT_FLOAT_EQ(exact->boundsRect.y, 20);
    EXPECT_FLOAT_EQ(wide->boundsRect.y, 64);
    // The column's y is where its next element goes. It starts at 20 and each of the two elements
    // adds 44, so it passes 64 and ends at 108.
    EXPECT_FLOAT_EQ(tab.columns[0].y, 64 + 44);
    // elementColumn runs parallel to children, in the order of adding and not by column. update
    // needs the pair to know which column each element follows.
    EXPECT_EQ(tab.elementColumn, (std::vector<int>{1, 0, 0}));
    ASSERT_EQ(tab.children.size(), 3u);
    EXPECT_EQ(tab.children[0], inColumn1);

    // The element already in column 1 follows its column at the next update.
    EXPECT_FLOAT_EQ(inColumn1->boundsRect.x, 86);
    // Adding an element moves the columns but not what is already in them. update puts each
    // element back at its column's x and works out its hit area, which starts 18 lower than its
    // box to leave room for the label.
    tab.update();
    EXPECT_FLOAT_EQ(inColumn1->boundsRect.x, 216);
    EXPECT_FLOAT_EQ(inColumn1->hitRect.x, 216);
    EXPECT_FLOAT_EQ(inColumn1->hitRect.y, 20 + 18);
    EXPECT_FLOAT_EQ(wide->boundsRect.x, 20);

    // The tab does not own its children, so the test frees them.
    for (guiBaseObject* child : tab.children) delete child;
}

// The hit area is 18 below the tab's top, the height of the title line: 20 + 18 = 38. The box
// includes that line, so its height is 620 + 18 = 638. The lock button is given relative to the
// tab's corner, unlike the hit area, which is in the parent's coordinates.
TEST_F(ControlPanel, TabUpdatePlacesTheLockButtonAndTheHitAreaBelowTheTitle) {
    guiTypePanel tab;
    setUpTab(tab);
    tab.update();
    expectRect(tab.lockRect, {521, 13, 16, 16}, "lock button");
    expectRect(tab.hitRect, {10, 38, 550, 620}, "tab hit area");
    EXPECT_FLOAT_EQ(tab.boundsRect.height, 638);
}

TEST_F(ControlPanel, LockTogglesOnlyStrictlyInsideTheButton) {
    // The button spans 521..537 by 13..29 from the tab's corner; the hit
    // area starts 18 below it.
    struct Case {
        // dx and dy count from the tab's corner at (10, 20). taken is what mousePress returns, and
        // toggles tells whether the lock changed. The two differ on the button's edges: dx 521 is
        // still within the tab and so is taken, but only values strictly between 521 and 537 reach
        // the lock.
        const char* name;
        float dx, dy;
        bool taken, toggles;
    } cases[] = {
        {"left edge", 521, 20, true, false},
        {"one pixel inside the left edge", 522, 20, true, true},
        {"right edge", 537, 20, true, false},
        {"one pixel inside the right edge", 536, 20, true, true},
        {"bottom edge", 530, 29, true, false},
        {"one pixel inside the bottom edge", 530, 28, true, true},
        {"top of the hit area", 530, 18, true, true},
        {"button above the hit area", 530, 17, false, false},
        {"beside the button", 500, 20, true, false},
    };
    for (const Case& c : cases) {
        // A new tab for each case, because a press leaves both the lock and the pressed state
        // changed.
        guiTypePanel tab;
        setUpTab(tab);
        tab.update();
        EXPECT_EQ(tab.mousePress(10 + c.dx, 20 + c.dy, false), c.taken) << c.name;
        EXPECT_EQ(tab.locked, c.toggles) << c.name;
        // A press on the lock also counts as a press of the tab itself.
        EXPECT_EQ(tab.pressState, c.taken ? 1 : 0) << c.name;
    }
}

TEST_F(ControlPanel, LockedTabTakesPressesButFreezesItsElements) {
    guiTypePanel tab;
    setUpTab(tab);
    probeElement* probe = makeProbe(100, 20);
    tab.addElement(probe);
    tab.update();
    // Probe hit area in the tab's parent coordinates: (30, 76) to (130, 96).
    const float lockX = 10 + 530, lockY = 20 + 20;

    // The lock is handled in the tab's own mousePress, before its children are asked, which is why
    // the same press can unlock a tab that is already locked.
    tab.mousePress(lockX, lockY, false);
    ASSERT_TRUE(tab.isLocked());
    tab.mouseRelease();
    // A locked tab still reports the press as taken and becomes pressed, so the caller treats the
    // point as used. Only the step to the children is left out, for presses and for drags.
    EXPECT_TRUE(tab.mousePress(50, 80, false));
    EXPECT_EQ(tab.pressState, 1);
    EXPECT_EQ(probe->pressState, 0);
    tab.trackPointer(60, 85, false, false);
    EXPECT_TRUE(probe->tracks.empty());
    tab.mouseRelease();

    tab.mousePress(lockX, lockY, false);
    ASSERT_FALSE(tab.isLocked());
    tab.mouseRelease();
    EXPECT_TRUE(tab.mousePress(50, 80, false));
    EXPECT_EQ(probe->pressState, 1);
    // The press alone delivers one trackPointer call, before any drag.
    EXPECT_EQ(probe->tracks.size(), 1u);
    delete probe;
}

TEST_F(ControlPanel, TabPassesAPressToTheFirstChildThatTakesIt) {
    guiTypePanel tab;
    setUpTab(tab);
    probeElement* first = makeProbe(100, 20);
    probeElement* second = makeProbe(100, 20);
    tab.addElement(first);
    tab.addElement(second);
    tab.update();
    // Moving the box does not move the hit area; only update does. Without the second call the
    // probes would not overlap for the mouse, and the test would pass even if the tab handed the
    // press to both.
    second->setPosition(first->boundsRect.x, first->boundsRect.y);  // overlapping
    second->update();
    EXPECT_TRUE(tab.mousePress(50, 80, false));
    EXPECT_EQ(first->pressState, 1);
    EXPECT_EQ(second->pressState, 0);
    delete first;
    delete second;
}

// A position is converted by taking off the corner of the tab's hit area, (10, 38): (60, 85)
// becomes (50, 47). A movement has no origin, so (3, -2) has to arrive as it is.
TEST_F(ControlPanel, TabDragsArriveRelativeToItsHitAreaOrUnchangedAsMovements) {
    guiTypePanel tab;
    setUpTab(tab);
    probeElement* probe = makeProbe(100, 20);
    tab.addElement(probe);
    tab.update();

    tab.trackPointer(60, 85, false, false);
    EXPECT_TRUE(probe->tracks.empty()) << "a tab that was not pressed passes nothing on";

    ASSERT_TRUE(tab.mousePress(50, 80, false));
    // Drops the call that the press itself made, so that what follows counts drags only.
    probe->tracks.clear();
    struct Case {
        float x, y;
        bool isRelative;
        float wantX, wantY;
    } cases[] = {{60, 85, false, 50, 47}, {3, -2, true, 3, -2}};
    for (const Case& c : cases) {
        probe->tracks.clear();
        tab.trackPointer(c.x, c.y, false, c.isRelative);
        ASSERT_EQ(probe->tracks.size(), 1u) << "relative " << c.isRelative;
        EXPECT_FLOAT_EQ(probe->tracks[0].x, c.wantX) << "relative " << c.isRelative;
        EXPECT_FLOAT_EQ(probe->tracks[0].y, c.wantY) << "relative " << c.isRelative;
        EXPECT_FALSE(probe->tracks[0].isFirstHit);
        EXPECT_EQ(probe->tracks[0].isRelative, c.isRelative);
    }
    delete probe;
}

// --- Container layout and building -----------------------------------------------

TEST_F(ControlPanel, ContainerLayoutWithTheBitmapFont) {
    // The container's hit area starts one header height below its top, at 10 + 20 = 30, while the
    // box around it is 13 + 680 + 5 = 698 high. Tab rectangles are relative to that hit area, so
    // their window position is the sum of both.
    testPanel panel;
    setUpOneTabContainer(panel);
    guiTypePanel* tab = panel.tabs[0];
    expectRect(tab->boundsRect, {10, 20, 550, 620}, "tab as added");
    panel.update();

    expectRect(panel.hitRect, {10, 30, 570, 680}, "container hit area");
    expectRect(panel.boundsRect, {10, 10, 570, 13 + 680 + 5}, "container box");
    expectRect(panel.titleBar, {10, 10, 570, 20}, "title bar");
    expectRect(panel.minimizeButton, {556, 14, 20, 10}, "minimise button");
    // Eight letters at 7.995 each make the title about 63.96 wide. The header buttons follow it,
    // save at about 93.96 and restore at about 148.96; the mouse tests below press at x 100 and
    // 150 to hit them.
    const float titleWidth = 8 * 7.995f;
    expectRect(panel.saveButton, {10 + titleWidth + 20, 14, 40, 13}, "save button");
    expectRect(panel.restoreButton, {10 + titleWidth + 20 + 40 + 15, 14, 63.965f, 13}, "restore button");
    EXPECT_FLOAT_EQ(panel.headerHeight, 20);
    ASSERT_EQ(panel.tabBoxes.size(), 1u);
    expectRect(panel.tabBoxes[0], {20, 40, 25, 10}, "first tab box");
    // Tab content in window coordinates.
    EXPECT_FLOAT_EQ(panel.hitRect.x + tab->boundsRect.x, 20);
    EXPECT_FLOAT_EQ(panel.hitRect.y + tab->boundsRect.y, 50);

    // A second frame changes nothing.
    panel.update();
    expectRect(panel.boundsRect, {10, 10, 570, 698}, "container box, second frame");
    expectRect(tab->hitRect, {10, 38, 550, 620}, "tab hit area, second frame");
}

// Twenty letters need 159.9, more than the 100 asked for. Only the box widens; the hit area keeps
// the requested width. With the label hidden there is no header either, so box and hit area both
// start at the container's own corner.
TEST_F(ControlPanel, ContainerIsAtLeastAsWideAsItsTitle) {
    testPanel panel;
    panel.setup(std::string(20, 'x'), 0, 0, 100, 200);
    panel.update();
    EXPECT_NEAR(panel.boundsRect.width, 20 * 7.995f, 1e-3);
    EXPECT_FLOAT_EQ(panel.hitRect.width, 100);
    panel.setShowLabel(false);
    panel.update();
    expectRect(panel.boundsRect, {0, 0, 100, 200}, "without a label");
    EXPECT_FLOAT_EQ(panel.hitRect.y, 0);
}

// The defaults are copied when setup or addTab runs, not looked up later. The container is set up
// while the background alpha is 200 and keeps it, although the default drops to 50 before the tab
// is made. Code that wants different looks must therefore change the defaults between these calls.
TEST_F(ControlPanel, SetUpTakesTheDefaultsAsTheyAreThen) {
    testPanel panel;  // made with the built-in colours, like the application's
    defaultBackground.setColor(0, 0, 0, 200);
    defaultBackground.setSelectedColor(0, 0, 0, 200);
    defaultLabel.setColor(255, 0, 128, 255);
    panel.setup("Quorvane", 10, 10, 570, 680);
    defaultBackground.setColor(0, 0, 0, 50);
    guiTypePanel* tab = panel.addTab("Shader settings", 3, true);
    EXPECT_FLOAT_EQ(panel.backgroundColor.normal.a, 200 / 255.0f);
    EXPECT_FLOAT_EQ(panel.labelColor.normal.b, 128 / 255.0f);
    EXPECT_FLOAT_EQ(tab->backgroundColor.normal.a, 50 / 255.0f);
    EXPECT_TRUE(tab->isLocked());
    EXPECT_EQ(tab->columns.size(), 3u);
    EXPECT_EQ(tab->name, "Shader settings");
}

TEST_F(ControlPanel, TargetTabAndColumnIgnoreBadIndexes) {
    testPanel panel;
    panel.setup("P", 10, 10, 570, 680);
    panel.setTargetColumn(1);  // no tab yet: nothing to do
    panel.addTab("A", 3, false);
    panel.addTab("B", 2, false);

    panel.setTargetTab(1);
    // The second tab has two columns, so 5 is clamped to 1. This also puts the column away from 0,
    // so that the checks below can tell an ignored index from a reset.
    panel.setTargetColumn(5);
    EXPECT_EQ(panel.targetTab, 1);
    EXPECT_EQ(panel.tabs[1]->currentColumn, 1);
    // With two tabs, 2 is one past the end. A bad index must leave both the target tab and its
    // selected column alone.
    for (int bad : {2, -1}) {
        panel.setTargetTab(bad);
        EXPECT_EQ(panel.targetTab, 1) << bad;
        EXPECT_EQ(panel.tabs[1]->currentColumn, 1) << bad;
    }
    // Choosing the tab that is already the target still counts as a new choice and resets its
    // column.
    panel.setTargetTab(1);
    EXPECT_EQ(panel.tabs[1]->currentColumn, 0) << "a new target tab starts at its first column";
}

TEST_F(ControlPanel, FactoryRuleRegistersPlacesAndOwnsElements) {
    int destroyed = 0;
    {
        testPanel panel;
        panel.setup("P", 10, 10, 570, 680);
        // Without a tab nothing may be registered either: an entry in savedValues for an element
        // that was never placed would point at nothing usable.
        EXPECT_EQ(panel.addProbe(100, 20, true, "X"), nullptr) << "no tab to add to";
        EXPECT_TRUE(panel.allElements.empty());
        EXPECT_TRUE(panel.savedValues.empty());

        panel.addTab("A", 3, false);
        panel.setTargetColumn(2);
        probeElement* saved = panel.addProbe(100, 20, true, "SHADER_CONTRAST");
        probeElement* unsaved = panel.addProbe(100, 20, false, "OTHER");
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(unsaved, nullptr);
        // Set only after both pointers are known not to be null. The counter lives outside the
        // block, so it is still there when the container destroys the probes.
        saved->destroyed = unsaved->destroyed = &destroyed;

        ASSERT_EQ(panel.savedValues.size(), 1u);
        EXPECT_EQ(panel.savedValues[0].element, saved);
        EXPECT_EQ(panel.savedValues[0].xmlName, "SHADER_CONTRAST");
        // The entry was made after the callback had run, which is why it already holds the probe's
        // key.
        EXPECT_EQ(panel.savedValues[0].valueCount, 1);
        std::vector<guiBaseObject*> made;
        for (const auto& element : panel.allElements) made.push_back(element.get());
        // allElements owns the tab as well as the elements, in the order they were made. The tab's
        // children point to the same objects without owning them, so each is freed once.
        EXPECT_EQ(made, (std::vector<guiBaseObject*>{panel.tabs[0], saved, unsaved}));
        EXPECT_EQ(panel.tabs[0]->children, (std::vector<guiBaseObject*>{saved, unsaved}));
        EXPECT_FLOAT_EQ(saved->boundsRect.x, 132);
        // The first probe takes 20 plus 18 for its label, and 16 follow as the gap: 20 + 38 + 16 =
        // 74.
        EXPECT_FLOAT_EQ(unsaved->boundsRect.y, 20 + 38 + 16);

        // An index past the last tab is treated like having no tab: null comes back and the three
        // existing objects stay as they were.
        panel.targetTab = 4;  // as if never valid
        EXPECT_EQ(panel.addProbe(10, 10), nullptr);
        EXPECT_EQ(panel.allElements.size(), 3u);
    }
    EXPECT_EQ(destroyed, 2) << "the container destroys what it made";
}

// --- Mouse chain --------------------------------------------------------------------

namespace {

// The one-tab container with a 100 x 20 probe in column 0 of the tab: its
// hit area is (40, 106) to (140, 126) in window pixels.
struct MouseChain : ControlPanel {
    testPanel panel;
    probeElement* probe = nullptr;
    // The final update is needed because hit areas are only worked out there; before it, a press
    // would not find the probe. In window pixels its corner is 10 + 10 + 20 = 40 across and 30 +
    // 38 + 38 = 106 down.
    void SetUp() override {
        ControlPanel::SetUp();
        setUpOneTabContainer(panel);
        probe = panel.addProbe(100, 20);
        panel.update();
    }
};

}  // namespace

TEST_F(MouseChain, PressAndDragsReachTheElementInItsTabsCoordinates) {
    struct Case {
        // isRelative is what the probe should be told: false for button 0, true for the others.
        // The press arrives as a position in both cases, (50 - 20, 110 - 68) = (30, 42); only the
        // drag differs, 53 - 50 = 3 and 108 - 110 = -2 for the other button.
        const char* name;
        int button;
        float pressX, pressY, dragX, dragY;
        bool isRelative;
        float wantPressX, wantPressY, wantDragX, wantDragY;
    } cases[] = {
        // Positions relative to the tab's hit area: window x - 20, y - 68.
        {"first button", 0, 50, 110, 60, 115, false, 30, 42, 40, 47},
        // Movement since the previous press or drag.
        {"other button", 2, 50, 110, 53, 108, true, 30, 42, 3, -2},
    };
    for (const Case& c : cases) {
        // Both cases share one panel and probe, so the calls of the case before are dropped here,
        // and the release at the end of the loop clears the pressed states.
        probe->tracks.clear();
        EXPECT_TRUE(panel.mousePressed(c.pressX, c.pressY, c.button)) << c.name;
        EXPECT_TRUE(panel.mouseDragged(c.dragX, c.dragY, c.button)) << c.name;
        ASSERT_EQ(probe->tracks.size(), 2u) << c.name;
        const probeElement::Track& press = probe->tracks[0];
        EXPECT_FLOAT_EQ(press.x, c.wantPressX) << c.name;
        EXPECT_FLOAT_EQ(press.y, c.wantPressY) << c.name;
        EXPECT_TRUE(press.isFirstHit) << c.name;
        EXPECT_EQ(press.isRelative, c.isRelative) << c.name;
        const probeElement::Track& drag = probe->tracks[1];
        EXPECT_FLOAT_EQ(drag.x, c.wantDragX) << c.name;
        EXPECT_FLOAT_EQ(drag.y, c.wantDragY) << c.name;
        EXPECT_FALSE(drag.isFirstHit) << c.name;
        EXPECT_EQ(drag.isRelative, c.isRelative) << c.name;
        EXPECT_EQ(drag.pressState, 1) << c.name;
        EXPECT_EQ(probe->foregroundColor.state, 1) << c.name;

        panel.mouseReleased();
        EXPECT_EQ(probe->pressState, 0) << c.name;
        EXPECT_EQ(probe->foregroundColor.state, 0) << c.name;
        EXPECT_EQ(panel.tabs[0]->pressState, 0) << c.name;
    }
    // Relative drags keep measuring from the last mouse event.
    panel.mousePressed(50, 110, 1);
    panel.mouseDragged(55, 110, 1);
    panel.mouseDragged(56, 112, 1);
    // Measured from the drag to (55, 110), the last step is (1, 2). Measured from the press it
    // would be (6, 2), and an element that adds up the movements would run ahead of the mouse.
    EXPECT_FLOAT_EQ(probe->tracks.back().x, 1);
    EXPECT_FLOAT_EQ(probe->tracks.back().y, 2);
}

// The tab's hit area starts at x 20 and the box at x 10, so a press at 15 is taken by the box
// without any tab becoming pressed. A later drag then has no pressed tab to go to.
TEST_F(MouseChain, APressOutsideTheTabLeavesLaterDragsWithoutEffect) {
    // Inside the box, left of the tab's hit area.
    EXPECT_TRUE(panel.mousePressed(15, 300, 0));
    EXPECT_FALSE(panel.mouseDragged(700, 300, 0)) << "outside the box";
    EXPECT_TRUE(probe->tracks.empty());
    EXPECT_FALSE(panel.mousePressed(700, 300, 0));
}

TEST_F(MouseChain, TitleBarDragMovesTheBoxAndStopsAtTheTopLeftCorner) {
    EXPECT_TRUE(panel.mousePressed(300, 15, 0));
    EXPECT_TRUE(panel.dragging);
    // The offset is the distance from the box's corner to the press: 300 - 10 = 290 and 15 - 10 =
    // 5. Each drag places the corner at the mouse position minus this offset, so the box does not
    // jump when it is picked up.
    EXPECT_FLOAT_EQ(panel.dragOffset.x, 290);
    EXPECT_FLOAT_EQ(panel.dragOffset.y, 5);

    EXPECT_TRUE(panel.mouseDragged(100, 3, 0));
    // 100 - 290 and 3 - 5 are both negative, so both coordinates stop at 0. There is no such limit
    // to the right or downwards: 1500 - 290 = 1210 and 900 - 5 = 895 are taken as they are.
    EXPECT_FLOAT_EQ(panel.boundsRect.x, 0);
    EXPECT_FLOAT_EQ(panel.boundsRect.y, 0);
    EXPECT_TRUE(panel.mouseDragged(1500, 900, 0)) << "a box drag counts wherever the mouse is";
    EXPECT_FLOAT_EQ(panel.boundsRect.x, 1210);
    EXPECT_FLOAT_EQ(panel.boundsRect.y, 895);
    EXPECT_TRUE(probe->tracks.empty()) << "a box drag is not a tab drag";

    panel.mouseReleased();
    EXPECT_FALSE(panel.dragging);
    panel.mouseDragged(300, 300, 0);
    EXPECT_FLOAT_EQ(panel.boundsRect.x, 1210);
    panel.update();
    // The drag moves only the box. The hit area follows at the next update, one header height
    // lower: 895 + 20 = 915.
    EXPECT_FLOAT_EQ(panel.hitRect.y, 915);
}

TEST_F(MouseChain, ButtonsTabBoxesAndMinimisingDecideWhatReachesTheTab) {
    panel.addTab("Second", 1, false);
    panel.update();
    // Give both tabs a hit area over the whole window, so that any press
    // handed on to a tab shows in its pressed state.
    for (guiTypePanel* tab : panel.tabs) tab->hitRect = ofRectangle(-1000, -1000, 5000, 5000);
    // The steps run in order on one panel, and each starts from the state the one before left.
    // inside is what mousePressed returns; reachesTab tells whether the selected tab got the
    // press. A tab box keeps the press to itself, while save, restore and the title bar let it
    // through. The minimise button changes the state first: the press that closes the box does not
    // reach the tab, the one that reopens it does.
    struct Step {
        const char* name;
        float x, y;
        bool inside;
        bool minimized;
        int selectedTab;
        bool reachesTab;
    } steps[] = {
        {"second tab box", 50, 45, true, false, 1, false},
        {"selected tab box again", 50, 45, true, false, 1, false},
        {"first tab box", 30, 45, true, false, 0, false},
        {"save", 100, 18, true, false, 0, true},
        {"restore", 150, 20, true, false, 0, true},
        {"title bar", 300, 15, true, false, 0, true},
        {"minimise", 566, 18, true, true, 0, false},
        {"tab content while minimised", 50, 110, false, true, 0, false},
        {"tab box while minimised", 50, 45, false, true, 0, false},
        {"save while minimised", 100, 18, true, true, 0, false},
        {"restore the box", 566, 18, true, false, 0, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(panel.mousePressed(s.x, s.y, 0), s.inside) << s.name;
        EXPECT_EQ(panel.minimized, s.minimized) << s.name;
        EXPECT_EQ(panel.selectedTab, s.selectedTab) << s.name;
        EXPECT_EQ(panel.tabs[size_t(s.selectedTab)]->pressState == 1, s.reachesTab) << s.name;
        // With two tabs, 1 - selectedTab is the other one, which must never see the press even
        // though its hit area covers the point too.
        EXPECT_EQ(panel.tabs[size_t(1 - s.selectedTab)]->pressState, 0) << s.name;
        panel.mouseReleased();
    }
    // Two, because the save button also works while the box is minimised.
    EXPECT_EQ(panel.saves, 2);
    EXPECT_EQ(panel.restores, 1);
}

// The flags are set by the press and cleared by the release alone; leaving the button with the
// mouse held down does not clear them.
TEST_F(MouseChain, ButtonHighlightsLastUntilTheNextRelease) {
    panel.mousePressed(100, 18, 0);
    EXPECT_TRUE(panel.savePressed);
    panel.mouseDragged(400, 400, 0);
    EXPECT_TRUE(panel.savePressed);
    panel.mouseReleased();
    EXPECT_FALSE(panel.savePressed);
    panel.mousePressed(150, 20, 0);
    EXPECT_TRUE(panel.restorePressed);
    EXPECT_FALSE(panel.savePressed);
    panel.mouseReleased();
    EXPECT_FALSE(panel.restorePressed);
}

TEST_F(MouseChain, MinimisedBoxTakesNoTabDragsButStillMoves) {
    panel.mousePressed(566, 18, 0);
    panel.mouseReleased();
    ASSERT_TRUE(panel.minimized);
    // Both states are set by hand so that nothing but the minimised state can stop the drag.
    // Otherwise the test would pass simply because no tab was pressed.
    panel.tabs[0]->pressState = 1;  // as if pressed before
    probe->pressState = 1;
    EXPECT_FALSE(panel.mouseDragged(60, 115, 0));
    EXPECT_TRUE(probe->tracks.empty());
    EXPECT_TRUE(panel.mouseDragged(300, 25, 0)) << "in the title bar";
    panel.mouseReleased();
    EXPECT_TRUE(panel.mousePressed(300, 15, 0));
    panel.mouseDragged(310, 35, 0);
    // The press at (300, 15) gives the offset (290, 5), so the drag to (310, 35) puts the corner
    // at (20, 30).
    EXPECT_FLOAT_EQ(panel.boundsRect.x, 20);
    EXPECT_FLOAT_EQ(panel.boundsRect.y, 30);
}

// The second tab is not selected, so no press can reach it, yet its states must be cleared as
// well. Otherwise an element could stay pressed after its tab goes out of view. Each probe must
// count one release: a container that told both its full list and the tabs' children would give
// two.
TEST_F(MouseChain, ReleaseReachesEveryTabAndEveryElement) {
    panel.addTab("Second", 1, false);
    panel.setTargetTab(1);
    probeElement* hiddenProbe = panel.addProbe(100, 20);
    panel.update();
    hiddenProbe->pressState = 1;
    panel.tabs[1]->pressState = 1;
    ASSERT_TRUE(panel.mousePressed(50, 110, 0));
    ASSERT_EQ(probe->pressState, 1);
    panel.mouseReleased();
    for (const auto& element : panel.allElements) EXPECT_EQ(element->pressState, 0) << element->name;
    EXPECT_EQ(probe->releases, 1);
    EXPECT_EQ(hiddenProbe->releases, 1);
}

TEST_F(MouseChain, HiddenContainerIgnoresTheMouse) {
    panel.hide();
    EXPECT_FALSE(panel.mousePressed(50, 110, 0));
    // This point is on the minimise button, so the header has to ignore the mouse as well as the
    // tabs.
    EXPECT_FALSE(panel.mousePressed(566, 18, 0));
    EXPECT_FALSE(panel.minimized);
    EXPECT_EQ(probe->pressState, 0);
    panel.show();
    EXPECT_TRUE(panel.mousePressed(50, 110, 0));
    panel.toggleView();
    EXPECT_FALSE(panel.mouseDragged(60, 115, 0));
    panel.mouseReleased();
    // Hiding the container in the middle of a press leaves the element pressed. Code that hides
    // the panel while a button is down has to reckon with that.
    EXPECT_EQ(probe->pressState, 1) << "a hidden container passes no release on";
    EXPECT_EQ(probe->tracks.size(), 1u);
}

// --- The application's panel ------------------------------------------------------

namespace {

// testApp::buildPanel run in a fresh working directory whose data/images
// folder is empty (no picture to load, so no GL needed) and which holds no
// settings file, so every control keeps its start value. Without a window
// the container's height (the window's minus 40) is negative and its box
// takes no presses: the GL tests check the box and the mouse in the real
// window.
struct ApplicationPanel : ControlPanel {
    AppDataFolder folder;
    std::unique_ptr<testApp> app;
    guiTypePanel* tab = nullptr;

    void SetUp() override {
        ControlPanel::SetUp();
        {
            WorkingDirectory inFolder(folder.root);
            ASSERT_TRUE(inFolder.entered());
            app = std::make_unique<testApp>();
            app->buildPanel();
        }
        ASSERT_EQ(app->controlPanel().tabs.size(), 1u);
        tab = app->controlPanel().tabs[0];
        app->controlPanel().update();
    }
    void TearDown() override {
        app.reset();
        setBuiltInDefaultColors();
    }
};

}  // namespace

TEST_F(ApplicationPanel, EightControlsInThreeColumns) {
    ofxControlPanel& panel = app->controlPanel();
    EXPECT_EQ(panel.name, "Quorvane");
    EXPECT_EQ(tab->name, "Shader settings");
    EXPECT_FALSE(tab->isLocked());
    ASSERT_EQ(tab->columns.size(), 3u);
    // Column 0 widened to 150 by the thumbnail, column 1 likewise, column 2
    // to 180 by the sliders.
    EXPECT_FLOAT_EQ(tab->columns[1].x, 186);
    EXPECT_FLOAT_EQ(tab->columns[2].x, 352);
    EXPECT_FLOAT_EQ(tab->columns[2].width, 180);

    struct Case {
        const char* name;
        const char* xmlName;
        int column;
        float x, y, hitWidth, hitHeight;
    } cases[] = {
        {"Base Texture", "", 0, 20, 20, 150, 150},
        {"Base Chooser", "BASE_CHOOSER", 0, 20, 204, 150, 300},
        {"Blend Texture", "", 1, 186, 20, 150, 150},
        {"Blend Chooser", "BLEND_CHOOSER", 1, 186, 204, 150, 300},
        {"Contrast", "SHADER_CONTRAST", 2, 352, 20, 180, 10},
        {"Brightness", "SHADER_BRIGHTNESS", 2, 352, 64, 180, 10},
        {"Blend Mix", "SHADER_BLENDMIX", 2, 352, 108, 180, 10},
        {"Blendmode", "SHADER_BLENDMODE", 2, 352, 152, 180, 15},
    };
    ASSERT_EQ(tab->children.size(), std::size(cases));
    ASSERT_EQ(panel.allElements.size(), std::size(cases) + 1);
    EXPECT_EQ(panel.allElements[0].get(), tab);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        guiBaseObject* element = tab->children[i];
        EXPECT_EQ(panel.allElements[i + 1].get(), element) << c.name;
        EXPECT_EQ(element->name, c.name);
        EXPECT_EQ(element->xmlName, c.xmlName) << c.name;
        EXPECT_EQ(tab->elementColumn[i], c.column) << c.name;
        expectRect(element->hitRect, {c.x, c.y + 18, c.hitWidth, c.hitHeight}, c.name);
        EXPECT_FLOAT_EQ(element->boundsRect.y, c.y) << c.name;
    }
    auto* baseThumbnail = dynamic_cast<guiTypeDrawable*>(tab->children[0]);
    auto* baseLister = dynamic_cast<guiTypeFileLister*>(tab->children[1]);
    auto* blendThumbnail = dynamic_cast<guiTypeDrawable*>(tab->children[2]);
    auto* blendLister = dynamic_cast<guiTypeFileLister*>(tab->children[3]);
    ASSERT_TRUE(baseThumbnail && baseLister && blendThumbnail && blendLister);
    EXPECT_EQ(baseThumbnail->content, &app->baseSlot().image);
    EXPECT_EQ(blendThumbnail->content, &app->blendSlot().image);
    EXPECT_EQ(baseLister->fileList, &app->baseSlot().list);
    EXPECT_EQ(blendLister->fileList, &app->blendSlot().list);
    EXPECT_EQ(baseLister->selectedRow, 0) << "matches the base slot's start row";
    EXPECT_EQ(blendLister->selectedRow, 1) << "matches the blend slot's start row";
}

TEST_F(ApplicationPanel, SlidersAndDropDownStartWithTheBlendParametersAndAreSaved) {
    struct Case {
        const char* xmlName;
        float value, min, max;
        int dataType;
        const char* label;
    } cases[] = {
        {"SHADER_CONTRAST", 1, 0, 5, 0, "Contrast 1.00"},
        {"SHADER_BRIGHTNESS", 0, -1, 1, 0, "Brightness 0.00"},
        {"SHADER_BLENDMIX", 1, 0, 1, 0, "Blend Mix 1.00"},
        {"SHADER_BLENDMODE", 0, 0, 24, 1, "Blendmode 0"},
    };
    const std::vector<savedValueEntry>& saved = app->controlPanel().savedValues;
    ASSERT_EQ(saved.size(), std::size(cases)) << "the two listers and thumbnails are not saved";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        guiBaseObject* element = saved[i].element;
        EXPECT_EQ(saved[i].xmlName, c.xmlName);
        EXPECT_EQ(saved[i].valueCount, 1) << c.xmlName;
        EXPECT_EQ(element, tab->children[4 + i]) << c.xmlName;
        EXPECT_FLOAT_EQ(element->values.floatAt(0), c.value) << c.xmlName;
        EXPECT_FLOAT_EQ(element->values.minAt(0), c.min) << c.xmlName;
        EXPECT_FLOAT_EQ(element->values.maxAt(0), c.max) << c.xmlName;
        EXPECT_EQ(element->dataType, c.dataType) << c.xmlName;
        EXPECT_EQ(element->labelString, c.label) << c.xmlName;
    }
    auto* dropDown = dynamic_cast<guiTypeTextDropDown*>(tab->children[7]);
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(dropDown->entries, blendModeNames);
    EXPECT_EQ(dropDown->entries[0], "Normal");
}

TEST_F(ApplicationPanel, ContainerTabAndControlsGetTheirOwnBackgrounds) {
    auto alpha = [](const guiStateColor& c) { return int(c.normal.a * 255 + 0.5f); };
    EXPECT_EQ(alpha(app->controlPanel().backgroundColor), 200);
    EXPECT_FLOAT_EQ(app->controlPanel().backgroundColor.normal.r, 0);
    EXPECT_EQ(alpha(tab->backgroundColor), 50);
    EXPECT_FLOAT_EQ(tab->backgroundColor.normal.r, 0);
    for (guiBaseObject* element : tab->children) {
        const bool drawable = dynamic_cast<guiTypeDrawable*>(element) != nullptr;
        EXPECT_EQ(alpha(element->backgroundColor), drawable ? 255 : 10) << element->name;
        EXPECT_FLOAT_EQ(element->backgroundColor.normal.r, drawable ? 0 : 1) << element->name;
        EXPECT_FLOAT_EQ(element->labelColor.normal.g, 0) << element->name;
        EXPECT_FLOAT_EQ(element->labelColor.normal.b, 128 / 255.0f) << element->name;
        EXPECT_FLOAT_EQ(element->foregroundColor.selected.r, 64 / 255.0f) << element->name;
        EXPECT_EQ(alpha(element->outlineColor), 180) << element->name << ": the built-in outline";
    }
    for (guiBaseObject* object : std::vector<guiBaseObject*>{&app->controlPanel(), tab})
        EXPECT_FLOAT_EQ(object->labelColor.normal.b, 128 / 255.0f) << object->name;
}
