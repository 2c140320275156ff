// Panel events and value lookup: listener order on an event, the container's
// forwarding of element events to the panel-wide event and then to the tab
// groups, the enabled gate, group and tab lookups, value lookups by XML name,
// and the application's listener and per-frame pull of its parameters.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capturedOutput.h"
#include "glTestSupport.h"
#include "guiEventGroup.h"
#include "ofxControlPanel.h"
#include "tempFolder.h"
#include "testApp.h"

namespace {

// A listener that keeps what it received and writes its tag into a shared
// log, so that the order across several listeners can be checked.
struct recorder {
    // Both arguments have defaults, so a plain recorder has an empty tag and no log and only
    // collects what it receives.
    explicit recorder(std::string tagName = "", std::vector<std::string>* sharedLog = nullptr)
        : tag(std::move(tagName)), log(sharedLog) {}
    std::string tag;
    // Not owned and may be null, so onEvent tests it before writing. When set, the vector has to
    // outlive every raise that reaches this recorder.
    std::vector<std::string>* log;
    // Copies of the records, which stay readable after the raise has ended. The size doubles as
    // the number of raises received.
    std::vector<guiCallbackData> received;
    // Where each record lay at the time of the raise. These are only compared, never followed,
    // since the raiser's record may be gone by then.
    std::vector<const guiCallbackData*> addresses;
    void onEvent(guiCallbackData& data) {
        received.push_back(data);
        addresses.push_back(&data);
        if (log) log->push_back(tag);
    }
};

// Adds `late` to the event it is raised from, from inside the raise.
struct lateAdder {
    // Both pointers must be set before the first raise, because onEvent uses them without a check.
    ofEvent<guiCallbackData>* event = nullptr;
    recorder* late = nullptr;
    // Changes the listener list while the event is still running through it. Each further raise
    // adds the same listener again, which must not double it.
    void onEvent(guiCallbackData&) { ofAddListener(*event, late, &recorder::onEvent); }
};

// Puts one space between tags and none in front, so b, c, a gives "b c a" and an empty log gives
// an empty string.
std::string joined(const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags) text += (text.empty() ? "" : " ") + tag;
    return text;
}

// Has to match the printed line to the character, newline included, because the tests compare the
// whole captured output with it.
std::string missingWarning(const std::string& name) {
    return "OF_WARNING: ofxControlPanel - parameter requested " + name + " doesn't exist - returning 0\n";
}

// The application's own panel, built by testApp::buildPanel in a fresh
// working folder whose data/images is empty (no picture is loaded, so no GL
// is needed) and which holds no settings file. What buildPanel printed is
// kept.
class AppPanel : public ::testing::Test {
protected:
    // Declared before the working directory guard and the application, so that it is destroyed
    // after both of them.
    AppDataFolder folder;
    // Optional because it can be made only once the folder's root is known, and so that TearDown
    // can drop it at a chosen moment.
    std::optional<WorkingDirectory> inFolder;
    std::unique_ptr<testApp> app;
    std::vector<std::string> buildOutput;
    // Borrowed from the application's panel, so it must not be used once app has been reset.
    guiTypePanel* tab = nullptr;

    void SetUp() override {
        setBuiltInDefaultColors();
        inFolder.emplace(folder.root);
        ASSERT_TRUE(inFolder->entered());
        app = std::make_unique<testApp>();
        {
            CapturedOutput out;
            app->buildPanel();
            buildOutput = out.lines;
        }
        ASSERT_EQ(app->controlPanel().tabs.size(), 1u);
        tab = app->controlPanel().tabs[0];
        ASSERT_EQ(tab->children.size(), 8u);
    }
    void TearDown() override {
        app.reset();
        inFolder.reset();
        setBuiltInDefaultColors();
    }
    guiBaseObject* child(const std::string& name) {
        for (guiBaseObject* element : tab->children)
            if (element->name == name) return element;
        ADD_FAILURE() << "no element " << name;
        return nullptr;
    }
};

}  // namespace

// --- Listener lists -----------------------------------------------------------

TEST(PanelEvents, ListenersRunInAddingOrderAndAReAddedOneMovesToTheEnd) {
    ofEvent<guiCallbackData> event;
    std::vector<std::string> log;
    recorder a("a", &log), b("b", &log), c("c", &log), late("late", &log);
    ofAddListener(event, &a, &recorder::onEvent);
    ofAddListener(event, &b, &recorder::onEvent);
    ofAddListener(event, &c, &recorder::onEvent);

    guiCallbackData data;
    data.elementName = "x";
    ofNotifyEvent(event, data, &a);
    EXPECT_EQ(joined(log), "a b c");
    // Equal addresses show that all listeners share one record, so a change made by one would be
    // seen by the next.
    for (const recorder* r : {&a, &b, &c})
        EXPECT_EQ(r->addresses.back(), &data) << r->tag << " gets the raiser's object itself";

    log.clear();
    // Adding a again takes it from the front to the back: a b c becomes b c a, still three
    // listeners.
    ofAddListener(event, &a, &recorder::onEvent);
    EXPECT_EQ(event.listenerCount(), 3u) << "a re-added listener is not doubled";
    ofNotifyEvent(event, data, &a);
    EXPECT_EQ(joined(log), "b c a");

    // A listener added during a raise runs from the next raise on.
    lateAdder adder{&event, &late};
    // The adder now stands last, after b, c and a. In the next raise it appends late behind
    // itself, yet late must not run in that same raise.
    ofAddListener(event, &adder, &lateAdder::onEvent);
    log.clear();
    ofNotifyEvent(event, data, &a);
    EXPECT_EQ(joined(log), "b c a");
    log.clear();
    // The adder runs here too and adds late again while late is still waiting its turn. It must
    // nevertheless appear exactly once.
    ofNotifyEvent(event, data, &a);
    EXPECT_EQ(joined(log), "b c a late");
}

// --- Forwarding on the application's panel ------------------------------------

TEST_F(AppPanel, StartUpAnnouncesTheOneGroupOnceAndNothingElse) {
    EXPECT_EQ(buildOutput, (std::vector<std::string>{"creating PANEL_EVENT_0\n"}));
    ASSERT_EQ(app->controlPanel().eventGroups.size(), 1u);
    const guiEventGroup* group = app->controlPanel().eventGroups[0].get();
    EXPECT_EQ(group->groupName, "PANEL_EVENT_0");
    EXPECT_EQ(group->xmlNames,
              (std::vector<std::string>{"", "BASE_CHOOSER", "", "BLEND_CHOOSER", "SHADER_CONTRAST",
                                        "SHADER_BRIGHTNESS", "SHADER_BLENDMIX", "SHADER_BLENDMODE"}));
    EXPECT_TRUE(app->controlPanel().eventsConnected);
    EXPECT_TRUE(app->controlPanel().eventsEnabled);
}

TEST_F(AppPanel, EachElementEventReachesThePanelWideEventThenTheTabGroupOncePerListing) {
    // The two thumbnails share the empty XML name, which the tab's group
    // therefore lists twice.
    struct Case {
        const char* element;
        const char* xmlName;
        int groupRaises;
        int valueKind;
    } cases[] = {
        {"Base Texture", "", 2, guiValueFloat},
        {"Blend Texture", "", 2, guiValueFloat},
        {"Base Chooser", "BASE_CHOOSER", 1, guiValueInt},
        {"Blend Chooser", "BLEND_CHOOSER", 1, guiValueInt},
        {"Contrast", "SHADER_CONTRAST", 1, guiValueFloat},
        {"Brightness", "SHADER_BRIGHTNESS", 1, guiValueFloat},
        {"Blend Mix", "SHADER_BLENDMIX", 1, guiValueFloat},
        {"Blendmode", "SHADER_BLENDMODE", 1, guiValueInt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        recorder panelWide("panel", &log), group("group", &log);
        ofAddListener(app->controlPanel().elementEvent, &panelWide, &recorder::onEvent);
        ofAddListener(app->controlPanel().eventOfTab(0), &group, &recorder::onEvent);
        guiBaseObject* element = child(c.element);
        ASSERT_NE(element, nullptr);
        CapturedOutput out;
        element->notify();

        std::vector<std::string> want{"panel"};
        want.insert(want.end(), c.groupRaises, "group");
        EXPECT_EQ(log, want) << c.element;
        ASSERT_EQ(panelWide.received.size(), 1u) << c.element;
        const guiCallbackData& got = panelWide.received[0];
        EXPECT_EQ(got.elementName, c.element);
        EXPECT_EQ(got.xmlName, c.xmlName) << c.element;
        ASSERT_FALSE(got.values.empty()) << c.element;
        EXPECT_EQ(got.values[0].kind, c.valueKind) << c.element;
        for (const guiCallbackData* address : group.addresses)
            EXPECT_EQ(address, panelWide.addresses[0]) << c.element << ": the group gets the same record";
        EXPECT_EQ(out.all(), "") << c.element;
        ofRemoveListener(app->controlPanel().elementEvent, &panelWide, &recorder::onEvent);
        ofRemoveListener(app->controlPanel().eventOfTab(0), &group, &recorder::onEvent);
    }
}

TEST_F(AppPanel, DisabledEventsStillReachTheElementsOwnListenersButGoNoFurther) {
    guiBaseObject* contrast = child("Contrast");
    ASSERT_NE(contrast, nullptr);
    recorder own("own"), panelWide("panel"), group("group");
    ofAddListener(contrast->elementEvent, &own, &recorder::onEvent);
    ofAddListener(app->controlPanel().elementEvent, &panelWide, &recorder::onEvent);
    ofAddListener(app->controlPanel().eventOfTab(0), &group, &recorder::onEvent);

    app->controlPanel().disableEvents();
    contrast->setValue(2.5f, 0);
    contrast->notify();
    EXPECT_EQ(own.received.size(), 1u);
    EXPECT_EQ(panelWide.received.size(), 0u);
    EXPECT_EQ(group.received.size(), 0u);
    EXPECT_FLOAT_EQ(app->controlPanel().lookupFloat("SHADER_CONTRAST", 0), 2.5f) << "the element still changes";

    // Enabling again forwards once more without connecting a second time.
    CapturedOutput out;
    app->controlPanel().enableEvents();
    EXPECT_EQ(out.all(), "");
    EXPECT_EQ(app->controlPanel().eventGroups.size(), 1u);
    contrast->notify();
    EXPECT_EQ(own.received.size(), 2u);
    EXPECT_EQ(panelWide.received.size(), 1u);
    EXPECT_EQ(group.received.size(), 1u);
    ASSERT_EQ(panelWide.received[0].values.size(), 1u);
    EXPECT_FLOAT_EQ(panelWide.received[0].values[0].floatValue, 2.5f);
}

// --- Groups of several tabs ----------------------------------------------------

TEST(PanelEvents, EnableConnectsOnceWithOneGroupPerTabAndEventOfTabFindsThem) {
    setBuiltInDefaultColors();
    ofxControlPanel panel;
    panel.setup("Panel", 0, 0, 600, 400);
    std::vector<guiTypeSlider*> sliders;
    for (int j = 0; j < 3; ++j) {
        panel.addTab("Tab " + std::to_string(j), 1, false);
        // The target tab decides where the next slider goes, so it is set before each one is
        // added.
        panel.setTargetTab(j);
        sliders.push_back(panel.addSliderElement("S" + std::to_string(j), "S_" + std::to_string(j), 0, 0, 1, false));
        ASSERT_NE(sliders.back(), nullptr);
    }
    {
        CapturedOutput out;
        // Called once all tabs and sliders exist. This first call makes the groups, one per tab
        // and numbered in tab order.
        panel.enableEvents();
        EXPECT_EQ(out.all(), "creating PANEL_EVENT_0\ncreating PANEL_EVENT_1\ncreating PANEL_EVENT_2\n");
        panel.enableEvents();
        EXPECT_EQ(out.lines.size(), 3u) << "a second enable connects nothing";
    }

    recorder perTab[3];
    for (int j = 0; j < 3; ++j) ofAddListener(panel.eventOfTab(j), &perTab[j], &recorder::onEvent);
    // Only the slider on the middle tab is raised, so a group that took events from a neighbouring
    // tab would show up on either side.
    sliders[1]->notify();
    EXPECT_EQ(perTab[0].received.size(), 0u);
    EXPECT_EQ(perTab[1].received.size(), 1u);
    EXPECT_EQ(perTab[2].received.size(), 0u);

    {
        CapturedOutput out;
        // The comparisons are of addresses: both lookups must return the same event object, not an
        // equal copy.
        EXPECT_EQ(&panel.eventOfGroup("PANEL_EVENT_2"), &panel.eventOfTab(2));
        // With three tabs the valid indexes are 0 to 2, so this takes the nearest value on each
        // side and two far ones. The fallback is the panel-wide event, so a listener added through
        // a wrong index would hear every tab.
        for (int index : {-1, 3, 100, INT_MIN})
            EXPECT_EQ(&panel.eventOfTab(index), &panel.elementEvent) << "tab " << index;
        EXPECT_EQ(out.all(), "") << "a tab index out of range is not reported";
    }
    // Group names must match exactly, including case. Unlike a bad tab index, a bad name is
    // reported before the same fallback is returned.
    for (const char* missing : {"PANEL_EVENT_3", "panel_event_0", ""}) {
        CapturedOutput out;
        EXPECT_EQ(&panel.eventOfGroup(missing), &panel.elementEvent) << missing;
        EXPECT_EQ(out.all(), std::string("OF_ERROR: error eventGroup ") + missing +
                                 " does not exist - returning the global event instead\n");
    }
}

// --- Value lookup --------------------------------------------------------------

TEST_F(AppPanel, LookupsFindSavedValuesByExactNameAndIndexAndWarnOnEveryMiss) {
    const float set[] = {2.75f, -0.7f, 0.0f, 3.0f};  // contrast, brightness, blend mix, blend mode
    ASSERT_EQ(app->controlPanel().savedValues.size(), 4u);
    for (size_t i = 0; i < 4; ++i) app->controlPanel().savedValues[i].element->setValue(set[i], 0);

    enum Kind { asInt, asFloat, asBool };
    struct Case {
        const char* name;
        int index;
        Kind kind;
        float want;
        bool warns;
    } cases[] = {
        {"SHADER_CONTRAST", 0, asFloat, 2.75f, false},
        {"SHADER_CONTRAST", 0, asInt, 2, false},
        {"SHADER_BRIGHTNESS", 0, asInt, 0, false},  // -0.7 truncated toward zero
        {"SHADER_BRIGHTNESS", 0, asFloat, -0.7f, false},
        {"SHADER_BRIGHTNESS", 0, asBool, 1, false},
        {"SHADER_BLENDMIX", 0, asBool, 0, false},
        {"SHADER_BLENDMODE", 0, asInt, 3, false},
        {"SHADER_BLENDMODE", 1, asInt, 0, true},  // the drop-down keeps one value
        {"SHADER_CONTRAST", -1, asFloat, 0, true},
        {"shader_contrast", 0, asFloat, 0, true},
        {"SHADER_CONTRAST ", 0, asFloat, 0, true},
        {"NO_SUCH_VALUE", 0, asFloat, 0, true},
        {"NO_SUCH_VALUE", 0, asBool, 0, true},
        {"BASE_CHOOSER", 0, asInt, 0, true},  // listers are not saved
        {"", 0, asFloat, 0, true},            // nor are the thumbnails
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.name) + "[" + std::to_string(c.index) + "] kind " +
                                 std::to_string(c.kind);
        CapturedOutput out;
        for (int call = 0; call < 2; ++call) {
            float got = 0;
            if (c.kind == asInt) got = float(app->controlPanel().lookupInt(c.name, c.index));
            if (c.kind == asFloat) got = app->controlPanel().lookupFloat(c.name, c.index);
            if (c.kind == asBool) got = app->controlPanel().lookupBool(c.name, c.index) ? 1.0f : 0.0f;
            EXPECT_FLOAT_EQ(got, c.want) << what;
        }
        const std::string warning = c.warns ? missingWarning(c.name) : "";
        EXPECT_EQ(out.all(), warning + warning) << what << ": one warning per call";
    }
}

TEST(PanelEvents, LookupTakesTheFirstEntryThatHasTheIndexSkippingEmptyEntries) {
    setBuiltInDefaultColors();
    ofxControlPanel panel;
    panel.setup("Panel", 0, 0, 600, 400);
    panel.addTab("Tab", 1, false);
    panel.setTargetTab(0);
    guiTypeSlider* first = panel.addSliderElement("First", "DUP", 1, 0, 10, false);
    guiTypeSlider* second = panel.addSliderElement("Second", "DUP", 5, 0, 10, false);
    ASSERT_TRUE(first && second);
    // The second slider now holds 5 and 7, while the first holds only 1.
    second->values.appendValue(7, 0, 10);
    // Replaces the saved list by hand, with an entry that has no element in front. Index 0 skips
    // it and finds 1 in the first slider; index 1 passes over that slider too and finds 7; index 2
    // is found nowhere and gives 0.
    panel.savedValues = {{nullptr, "DUP", 2}, {first, "DUP", 1}, {second, "DUP", 2}};

    CapturedOutput out;
    EXPECT_FLOAT_EQ(panel.lookupFloat("DUP", 0), 1) << "the first element under the name";
    EXPECT_FLOAT_EQ(panel.lookupFloat("DUP", 1), 7) << "an entry without the index does not end the search";
    EXPECT_EQ(panel.lookupInt("DUP", 2), 0);
    // A single warning, which belongs to the last lookup alone.
    EXPECT_EQ(out.all(), missingWarning("DUP"));
}

// --- The application's listener and per-frame pull ----------------------------

TEST(AppListener, PathFromValueReadsTheSecondValueByItsKind) {
    // Sets all fields whatever the kind, so that many rows carry misleading values in the fields
    // that should be ignored.
    auto value = [](int kind, int i, float f, const std::string& text) {
        guiCallbackValue v;
        v.kind = kind;
        v.intValue = i;
        v.floatValue = f;
        v.textValue = text;
        return v;
    };
    // Stands first in the records as the chosen row. The path is read from the value after it, so
    // a record holding only this one gives an empty string.
    const guiCallbackValue row = value(guiValueInt, 4, 0, "");
    struct Case {
        const char* name;
        std::vector<guiCallbackValue> values;
        std::string want;
    } cases[] = {
        {"no values", {}, ""},
        {"only the row", {row}, ""},
        {"text", {row, value(guiValueText, 9, 9, "data/images/sky.png"), value(guiValueText, 0, 0, "sky.png")}, "data/images/sky.png"},
        {"text with spaces kept", {row, value(guiValueText, 0, 0, " a b ")}, " a b "},
        {"empty text", {row, value(guiValueText, 5, 5, "")}, ""},
        {"float", {row, value(guiValueFloat, 9, 1.5f, "x")}, "1.5000000"},
        {"negative float", {row, value(guiValueFloat, 0, -0.25f, "")}, "-0.2500000"},
        {"int", {row, value(guiValueInt, 42, 7.5f, "x")}, "42"},
        {"negative int", {row, value(guiValueInt, -3, 0, "")}, "-3"},
        {"unset kind reads the int", {row, value(guiValueUnset, 17, 2.5f, "x")}, "17"},
    };
    for (const Case& c : cases) {
        guiCallbackData data;
        data.elementName = "Base Chooser";
        data.values = c.values;
        // Called without an application object, so no panel or working folder is needed. Floats
        // come out with seven decimals, as in 1.5000000.
        EXPECT_EQ(testApp::pathFromValue(data), c.want) << c.name;
    }
}

TEST_F(AppPanel, SliderAndDropDownEventsReachTheApplicationAndChangeNoPicture) {
    recorder panelWide;
    ofAddListener(app->controlPanel().elementEvent, &panelWide, &recorder::onEvent);
    CapturedOutput out;
    for (const char* name : {"Contrast", "Brightness", "Blend Mix", "Blendmode"}) {
        guiBaseObject* element = child(name);
        ASSERT_NE(element, nullptr);
        element->setValue(element->values.maxAt(0), 0);
        element->notify();
    }
    // Records as a lister would send them, but from the sliders' names: a
    // listener that looked at the values instead of the name would load.
    guiCallbackData imposter;
    imposter.elementName = "Contrast";
    imposter.xmlName = "BASE_CHOOSER";
    imposter.values.resize(3);
    imposter.values[1].kind = guiValueText;
    imposter.values[1].textValue = QUORVANE_SOURCE_DIR "/data/images/aurora.png";
    app->onPanelEvent(imposter);

    EXPECT_EQ(panelWide.received.size(), 4u) << "the application's listener let them pass";
    EXPECT_EQ(app->baseSlot().image.getWidth(), 0);
    EXPECT_EQ(app->blendSlot().image.getWidth(), 0);
    EXPECT_EQ(out.all(), "");
}

TEST_F(AppPanel, PullParametersReadsTheFourValuesByName) {
    struct Case {
        const char* xmlName;
        float value;
    } cases[] = {
        {"SHADER_CONTRAST", 3.5f}, {"SHADER_BRIGHTNESS", -0.25f}, {"SHADER_BLENDMIX", 0.5f}, {"SHADER_BLENDMODE", 7}};
    for (const Case& c : cases) {
        bool found = false;
        for (const savedValueEntry& entry : app->controlPanel().savedValues)
            if (entry.xmlName == c.xmlName) {
                entry.element->setValue(c.value, 0);
                found = true;
            }
        EXPECT_TRUE(found) << c.xmlName;
    }
    CapturedOutput out;
    app->pullParameters();
    EXPECT_FLOAT_EQ(app->parameters().contrast, 3.5f);
    EXPECT_FLOAT_EQ(app->parameters().brightness, -0.25f);
    EXPECT_FLOAT_EQ(app->parameters().blendMix, 0.5f);
    EXPECT_EQ(app->parameters().blendMode, 7);
    EXPECT_EQ(out.all(), "");
}
