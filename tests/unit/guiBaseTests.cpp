// Element base of the control panel: colours and their defaults, the value
// model, label text and metrics, label layout, the press protocol and the
// notification record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "guiBaseObject.h"

namespace {

// Every test starts from the built-in default colours.
class GuiBase : public ::testing::Test {
protected:
    // The default colours are globals that tests here overwrite, so without this a result could
    // depend on which test ran before.
    void SetUp() override { setBuiltInDefaultColors(); }
    // Restores the defaults for tests outside this fixture as well, since those also construct
    // elements.
    void TearDown() override { setBuiltInDefaultColors(); }
};

// Expected channel values on the 0 to 1 scale that rgbaColor stores.
struct Channels {
    float r, g, b, a;
};

// The failure text names the colour being checked, because the line number reported is the same
// for every caller.
void expectColor(const rgbaColor& c, Channels want, const std::string& what) {
    EXPECT_FLOAT_EQ(c.r, want.r) << what;
    EXPECT_FLOAT_EQ(c.g, want.g) << what;
    EXPECT_FLOAT_EQ(c.b, want.b) << what;
    EXPECT_FLOAT_EQ(c.a, want.a) << what;
}

// Divides without clamping, so it suits only expectations whose channels already lie in 0..255.
Channels of255(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// Records what reaches it through the press protocol.
struct recordingElement : guiBaseObject {
    // One call of trackPointer with its arguments unchanged, kept in order of arrival.
    struct Track {
        float x, y;
        bool isFirstHit, isRelative;
    };
    std::vector<Track> tracks;
    int presses = 0;
    ofRectangle pressedAt;
    void trackPointer(float x, float y, bool isFirstHit, bool isRelative) override {
        tracks.push_back({x, y, isFirstHit, isRelative});
    }
    bool mousePress(float x, float y, bool isRelative) override {
        // Counted before the base class decides whether the point hits, so a press that misses
        // still shows that the element was asked.
        ++presses;
        // Only the position matters here; the rectangle has no size.
        pressedAt = ofRectangle(x, y, 0, 0);
        // The base class does the hit test and sets the press state, and its answer is passed on,
        // so recording doesn't change the outcome.
        return guiBaseObject::mousePress(x, y, isRelative);
    }
};

}  // namespace

// --- Colours ------------------------------------------------------------------

TEST(RgbaColor, StartsWhiteAndClampsEachChannelAfterDividingBy255) {
    rgbaColor fresh;
    expectColor(fresh, {1, 1, 1, 1}, "new colour");

    struct Case {
        const char* name;
        int r, g, b, a;
        Channels want;
    } cases[] = {
        {"in range", 255, 0, 128, 51, {1.0f, 0.0f, 128 / 255.0f, 0.2f}},
        {"above 255", 300, 256, 1000, 255, {1, 1, 1, 1}},
        {"negative", -1, -255, 0, -40, {0, 0, 0, 0}},
    };
    // Dividing 51 by 255 gives 0.2, 300 ends at 1 and -1 ends at 0, so neither side leaves the 0
    // to 1 scale.
    for (const Case& c : cases) {
        rgbaColor color;
        color.setColor(c.r, c.g, c.b, c.a);
        expectColor(color, c.want, c.name);
    }
}

TEST(GuiStateColor, ShowsSelectedOnlyInStateOneAndOnceOneWasGiven) {
    guiStateColor color;
    EXPECT_EQ(color.state, 0);
    EXPECT_FALSE(color.hasSelected);
    color.setColor(10, 20, 30, 40);
    // State 1 alone isn't enough: until a selected colour is given, the normal one is still shown.
    color.setState(1);
    expectColor(color.currentColor(), of255(10, 20, 30, 40), "state 1 without a selected colour");

    color.setSelectedColor(50, 60, 70, 80);
    EXPECT_TRUE(color.hasSelected);
    // The state was already 1 when the selected colour arrived, so currentColor picks it up
    // without another setState.
    expectColor(color.currentColor(), of255(50, 60, 70, 80), "state 1 with a selected colour");
    color.setState(0);
    expectColor(color.currentColor(), of255(10, 20, 30, 40), "state 0");
}

TEST_F(GuiBase, FirstElementGivesTheDefaultsTheirBuiltInValues) {
    // Clearing the flag and blanking the four records undoes SetUp, so the values checked below
    // can only come from constructing the element.
    defaultsReady = false;
    defaultForeground = guiStateColor();
    defaultBackground = guiStateColor();
    defaultOutline = guiStateColor();
    defaultLabel = guiStateColor();
    guiBaseObject element;
    EXPECT_TRUE(defaultsReady);

    struct Case {
        const char* name;
        // References rather than copies, so the rows look at the live globals and at the element's
        // own members.
        const guiStateColor& record;
        const guiStateColor& copy;
        Channels normal, selected;
    } cases[] = {
        {"foreground", defaultForeground, element.foregroundColor, of255(180, 180, 180, 255), of255(100, 140, 220, 255)},
        {"background", defaultBackground, element.backgroundColor, of255(12, 12, 12, 200), of255(12, 12, 12, 200)},
        {"outline", defaultOutline, element.outlineColor, of255(255, 255, 255, 180), of255(255, 255, 255, 255)},
        {"label", defaultLabel, element.labelColor, of255(255, 255, 255, 255), of255(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        // The shared default and the element's copy must both hold the built-in values.
        for (const guiStateColor* record : {&c.record, &c.copy}) {
            expectColor(record->normal, c.normal, std::string(c.name) + " normal");
            expectColor(record->selected, c.selected, std::string(c.name) + " selected");
            // True for the background and the label as well, although their selected colour equals
            // the normal one.
            EXPECT_TRUE(record->hasSelected) << c.name;
            EXPECT_EQ(record->state, 0) << c.name;
        }
    }
}

TEST_F(GuiBase, ElementsCopyTheDefaultsAsTheyAreWhenMade) {
    // This element must exist before the defaults are changed, as it is the one that shows that
    // its colours are a copy.
    guiBaseObject before;
    defaultBackground.setColor(0, 0, 0, 50);
    defaultBackground.setSelectedColor(0, 0, 0, 50);
    guiBaseObject after;
    // Later changes to the defaults do not reach elements made earlier, and
    // a second construction does not reset the defaults.
    expectColor(before.backgroundColor.normal, of255(12, 12, 12, 200), "made before the change");
    expectColor(after.backgroundColor.normal, of255(0, 0, 0, 50), "made after the change");
    expectColor(defaultBackground.normal, of255(0, 0, 0, 50), "defaults kept");
}

// --- Values -------------------------------------------------------------------

TEST(GuiValueSet, AppendKeepsTheValueUnclampedAndFlagsItChanged) {
    guiValueSet set;
    // 7.9 lies outside 0..5 and is kept as given; only the assign functions clamp.
    set.appendValue(7.9f, 0, 5);
    EXPECT_EQ(set.valueCount(), 1);
    EXPECT_FLOAT_EQ(set.floatAt(0), 7.9f);
    // intAt returns a float holding the truncated value, so 7.9 reads as 7.
    EXPECT_FLOAT_EQ(set.intAt(0), 7.0f);
    EXPECT_FLOAT_EQ(set.boolAt(0), 1.0f);
    // The fraction isn't clamped either: 7.9 / 5 is 1.58.
    EXPECT_FLOAT_EQ(set.fractionAt(0), 7.9f / 5.0f);
    EXPECT_TRUE(set.changedAt(0));
    set.clearChanged();
    EXPECT_FALSE(set.changedAt(0));
}

TEST(GuiValueSet, AssignValueClampsToTheRangeAndRefusesZeroRanges) {
    struct Case {
        const char* name;
        float min, max, start, assigned;
        unsigned int index;
        bool accepted;
        float value, asInt, asBool, fraction;
    } cases[] = {
        {"inside", 0, 5, 1, 2.5f, 0, true, 2.5f, 2, 1, 0.5f},
        {"above the maximum", 0, 5, 1, 7, 0, true, 5, 5, 1, 1},
        {"below the minimum", 0, 5, 1, -1, 0, true, 0, 0, 0, 0},
        {"negative truncates toward zero", -5, 5, 0, -2.9f, 0, true, -2.9f, -2, 1, 0.21f},
        {"small negative truncates to plain zero", -1, 1, 0, -0.5f, 0, true, -0.5f, 0, 1, 0.25f},
        {"zero range", 3, 3, 3, 2.5f, 0, false, 3, 3, 1, 0},
        {"index past the end", 0, 5, 1, 2, 1, false, 1, 1, 1, 0.2f},
        {"NaN", 0, 5, 1, std::numeric_limits<float>::quiet_NaN(), 0, false, 1, 1, 1, 0.2f},
    };
    // The fraction is the distance from the minimum over the range: for -2.9 in -5..5 it is 2.1 /
    // 10 = 0.21. A refused assignment leaves the start value, so "index past the end" still reads
    // 1 and 1 / 5 = 0.2. A zero range has no such quotient and reads 0.
    for (const Case& c : cases) {
        guiValueSet set;
        set.appendValue(c.start, c.min, c.max);
        // appendValue raises the changed flag, so it is lowered here to let the flag below speak
        // for assignValue alone.
        set.clearChanged();
        EXPECT_EQ(set.assignValue(c.assigned, c.index), c.accepted) << c.name;
        EXPECT_FLOAT_EQ(set.floatAt(0), c.value) << c.name;
        EXPECT_FLOAT_EQ(set.intAt(0), c.asInt) << c.name;
        // Truncating -0.5 yields -0, which compares equal to 0 but would print as "-0", so the
        // sign bit has to be checked separately.
        if (set.intAt(0) == 0) {
            EXPECT_FALSE(std::signbit(set.intAt(0))) << c.name << ": truncation gave -0";
        }
        EXPECT_FLOAT_EQ(set.boolAt(0), c.asBool) << c.name;
        EXPECT_NEAR(set.fractionAt(0), c.fraction, 1e-6) << c.name;
        // A refused value, NaN included, must not raise the flag.
        EXPECT_EQ(set.changedAt(0), c.accepted && c.value != c.start) << c.name;
    }
}

TEST(GuiValueSet, AssignFractionClampsTheFractionAndDerivesTheValue) {
    struct Case {
        const char* name;
        float min, max, fraction;
        bool accepted;
        float storedFraction, value;
    } cases[] = {
        {"above 1", -1, 1, 1.5f, true, 1, 1},
        {"below 0", -1, 1, -0.2f, true, 0, -1},
        {"inside", 0, 10, 0.55f, true, 0.55f, 5.5f},
        {"zero range", 2, 2, 0.5f, false, 0, 2},
    };
    for (const Case& c : cases) {
        guiValueSet set;
        // Starting at the minimum makes the stored fraction 0, which is what the refused zero
        // range row must still show.
        set.appendValue(c.min, c.min, c.max);
        EXPECT_EQ(set.assignFraction(c.fraction, 0), c.accepted) << c.name;
        EXPECT_FLOAT_EQ(set.fractionAt(0), c.storedFraction) << c.name;
        // The value follows from the clamped fraction: 1.5 becomes 1 and gives -1 + 1 * 2 = 1, and
        // 0.55 of 0..10 gives 5.5.
        EXPECT_FLOAT_EQ(set.floatAt(0), c.value) << c.name;
        EXPECT_FLOAT_EQ(set.intAt(0), std::trunc(c.value)) << c.name;
    }
}

TEST(GuiValueSet, OutOfRangeIndexesReadZeroAndChangeNothing) {
    guiValueSet set;
    set.appendValue(3, 1, 5);
    // Converted to unsigned, -1 is the largest index there is. A bounds check that added 1 to it
    // would wrap to 0 and let it through.
    unsigned int negative = static_cast<unsigned int>(-1);
    for (unsigned int index : {1u, negative}) {
        EXPECT_FLOAT_EQ(set.floatAt(index), 0) << index;
        EXPECT_FLOAT_EQ(set.minAt(index), 0) << index;
        EXPECT_FLOAT_EQ(set.maxAt(index), 0) << index;
        EXPECT_FALSE(set.changedAt(index)) << index;
        EXPECT_FALSE(set.assignFraction(0.5f, index)) << index;
    }
    guiBaseObject element;
    element.values.appendValue(3, 1, 5);
    // The element's own functions are also called with -1, and the stored 3 must survive.
    element.setValue(4, -1);
    EXPECT_FLOAT_EQ(element.values.floatAt(0), 3);
    EXPECT_FALSE(element.isValueChanged(-1));
}

// --- Label text and metrics -----------------------------------------------------

TEST_F(GuiBase, DecimalPlacesFollowTheFirstRangeWithExclusiveLimits) {
    struct Case {
        float min, max;
        int places;
    } cases[] = {
        {0, 5, 2},      {-1, 1, 2},        {0, 1, 2},        {0, 0.5f, 3},    {0, 0.05f, 4},
        {0, 0.005f, 5}, {0, 0.0005f, 6},   {0, 100, 1},      {0, 10, 1},      {0, 9.99f, 2},
        {5, 0, 2},      {0, 0.1f, 3},      {0, 0.0999f, 4},
    };
    // Ranges from 1 up to but not including 10 get two places, and each limit belongs to the
    // coarser side: 10 gives one place and 9.99 two, 0.1 gives three and 0.0999 four. The reversed
    // range 5..0 counts by its size, 5, and gets two.
    for (const Case& c : cases) {
        guiBaseObject element;
        element.values.appendValue(c.min, c.min, c.max);
        element.values.appendValue(0, 0, 1000);  // only the first range counts
        element.updateDecimalPlaces();
        EXPECT_EQ(element.decimalPlaces, c.places) << "range " << c.min << ".." << c.max;
    }
}

TEST_F(GuiBase, LabelShowsTheNameAndEachValueByDataType) {
    struct Case {
        const char* name;
        int dataType;
        std::vector<float> values;  // each with range -10..10
        float max;
        std::string label;
    } cases[] = {
        {"Contrast", 0, {1}, 5, "Contrast 1.00"},
        {"Wide", 0, {50}, 100, "Wide 50.0"},
        {"Count", 1, {2.9f}, 10, "Count 2"},
        {"Count", 1, {-2.9f}, 10, "Count -2"},
        {"Count", 1, {-0.5f}, 10, "Count 0"},
        {"Flag", 2, {0.3f, 0}, 10, "Flag 1 0"},
        {"Odd", 5, {4}, 10, "Odd"},
        {"Empty", 0, {}, 10, "Empty"},
    };
    for (const Case& c : cases) {
        guiBaseObject element;
        element.name = c.name;
        element.dataType = c.dataType;
        // A maximum of 5 gives the range 0..5, other maxima the range -max..max. Contrast
        // therefore spans 5 and shows two decimals, while Wide spans 200 and shows one.
        for (float v : c.values) element.values.appendValue(v, c.max == 5 ? 0 : -c.max, c.max);
        // The test never calls updateDecimalPlaces, so updateLabel has to arrive at the right
        // number of decimals by itself.
        element.updateLabel();
        // Type 0 prints decimals, 1 the truncated value and 2 a 0 or 1 for each value. An unlisted
        // type such as 5 leaves the bare name, with no trailing space.
        EXPECT_EQ(element.labelString, c.label) << c.label;
        // The text that is measured and laid out must match labelString, or the label band would
        // be sized for other text.
        EXPECT_EQ(element.label.text, c.label) << c.label;
    }
}

TEST(GuiTextBase, BitmapMetricsAre7995PerByteAnd13PerLine) {
    guiTextBase text;
    EXPECT_TRUE(text.text.empty());
    EXPECT_FALSE(text.hasFont());
    EXPECT_FALSE(text.usingFont);
    EXPECT_NEAR(text.textWidthOf("abc"), 23.985f, 1e-4);
    EXPECT_NEAR(text.stringWidth("save"), 31.98f, 1e-4);
    EXPECT_FLOAT_EQ(text.textWidthOf(""), 0);
    EXPECT_FLOAT_EQ(text.singleLineHeight(), 13);
    // Two line feeds make three lines, 3 * 13 = 39.
    EXPECT_FLOAT_EQ(text.textHeightOf("a\nb\nc"), 39);

    text.setText("ab\ncd");
    EXPECT_EQ(text.newlineCount, 1);
    // The height comes from the count of line feeds plus one: 2 * 13 = 26.
    EXPECT_FLOAT_EQ(text.textHeight(), 26);
    EXPECT_NEAR(text.textWidth(), 5 * 7.995f, 1e-4);  // bytes, line feed included
    text.setText("x");
    // setText must count afresh; a count left over from the previous text would give this single
    // line a height of 26.
    EXPECT_EQ(text.newlineCount, 0);
    EXPECT_FLOAT_EQ(text.textHeight(), 13);

    // A null font is accepted and leaves the bitmap metrics in use.
    text.setFont(nullptr);
    EXPECT_FALSE(text.usingFont);
}

TEST_F(GuiBase, LabelBandSitsAboveTheHitArea) {
    struct Case {
        const char* name;
        bool showLabel;
        float hitOffset, extraHeight;
    } cases[] = {
        {"Contrast", true, 18, 18},
        {"two\nlines", true, 31, 31},
        {"hidden label", false, 0, 0},
    };
    // The band is the text height plus 5: one line gives 13 + 5 = 18, two lines give 26 + 5 = 31.
    // A hidden label takes no room at all.
    for (const Case& c : cases) {
        guiBaseObject element;
        element.name = c.name;
        element.setShowLabel(c.showLabel);
        element.setSize(180, 10);
        element.setPosition(20, 64);
        // The label is updated after size and position are set, because this is the step that
        // moves the hit area down below the band.
        element.updateLabel();
        EXPECT_FLOAT_EQ(element.hitRect.y - element.boundsRect.y, c.hitOffset) << c.name;
        // The band is added to the element's total height; the hit area keeps the 10 that was set.
        EXPECT_FLOAT_EQ(element.getHeight(), 10 + c.extraHeight) << c.name;
        EXPECT_FLOAT_EQ(element.hitRect.height, 10) << c.name;
        EXPECT_FLOAT_EQ(element.hitRect.x, 20) << c.name;
        EXPECT_FLOAT_EQ(element.getWidth(), 180) << c.name;
        // A new position puts the hit area back on the top until the next label update.
        element.setPosition(5, 6);
        EXPECT_FLOAT_EQ(element.hitRect.y, 6) << c.name;
        // Updating the element lays out the label again, which brings back the offset that
        // setPosition dropped.
        element.update();
        EXPECT_FLOAT_EQ(element.hitRect.y, 6 + c.hitOffset) << c.name;
    }
}

TEST_F(GuiBase, XmlNameFromNameJoinsWordsWithUnderscoresInCapitals) {
    guiBaseObject element;
    element.name = "Base Chooser";
    // Spaces become underscores, letters become capitals and digits stay, so "blend mix 2" gives
    // BLEND_MIX_2.
    element.makeXmlNameFromName();
    EXPECT_EQ(element.xmlName, "BASE_CHOOSER");
    element.name = "blend mix 2";
    element.makeXmlNameFromName();
    EXPECT_EQ(element.xmlName, "BLEND_MIX_2");
    element.setXmlName("SHADER_CONTRAST");
    EXPECT_EQ(element.xmlName, "SHADER_CONTRAST");
}

// --- Press protocol and notification --------------------------------------------

TEST_F(GuiBase, PressHitsAllFourEdgesAndNothingBeyond) {
    // Used as a direction for nextafter, which returns the very next float, so the misses lie as
    // close to the edge as a float allows.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float x, y;
        bool hit;
    } cases[] = {
        {"right edge", 110, 25, true},
        {"bottom edge", 50, 30, true},
        {"top-left corner", 10, 20, true},
        {"a hair beyond the right edge", std::nextafter(110.0f, inf), 25, false},
        {"a hair beyond the bottom edge", 50, std::nextafter(30.0f, inf), false},
        {"a hair before the left edge", std::nextafter(10.0f, -inf), 25, false},
    };
    for (const Case& c : cases) {
        recordingElement element;
        // With the label hidden there is no band, so the hit area is exactly 10..110 by 20..30.
        element.setShowLabel(false);
        element.setSize(100, 10);
        element.setPosition(10, 20);
        EXPECT_EQ(element.mousePress(c.x, c.y, false), c.hit) << c.name;
        EXPECT_EQ(element.pressState, c.hit ? 1 : 0) << c.name;
        // A miss must not reach trackPointer, and a hit must reach it once.
        EXPECT_EQ(element.tracks.size(), c.hit ? 1u : 0u) << c.name;
    }
}

TEST_F(GuiBase, PressSelectsColoursTracksTheFirstHitAndReachesChildrenInHitCoordinates) {
    recordingElement parent, first, second;
    parent.setShowLabel(false);
    parent.setSize(200, 100);
    parent.setPosition(10, 20);
    for (recordingElement* child : {&first, &second}) {
        child->setShowLabel(false);
        child->setSize(50, 50);
        parent.children.push_back(child);
    }
    // The child covers x from 100 to 150 in the parent's hit area, while the press arrives there
    // at 30.
    second.setPosition(100, 0);  // not under the press

    ASSERT_TRUE(parent.mousePress(40, 50, true));
    ASSERT_EQ(parent.tracks.size(), 1u);
    // The parent is tracked with the coordinates it was given; only the children get shifted ones.
    EXPECT_FLOAT_EQ(parent.tracks[0].x, 40);
    EXPECT_TRUE(parent.tracks[0].isFirstHit);
    EXPECT_TRUE(parent.tracks[0].isRelative);
    // All four colours go to state 1 together, so none stays in its normal colour during a press.
    for (guiStateColor* c : {&parent.foregroundColor, &parent.backgroundColor, &parent.outlineColor, &parent.labelColor})
        EXPECT_EQ(c->state, 1);
    // Every child is asked, whatever the others answered.
    EXPECT_EQ(first.presses, 1);
    EXPECT_EQ(second.presses, 1);
    // The parent's hit area starts at 10, 20, so the press at 40, 50 reaches the children as 30,
    // 30.
    EXPECT_FLOAT_EQ(first.pressedAt.x, 30);
    EXPECT_FLOAT_EQ(first.pressedAt.y, 30);
    EXPECT_EQ(first.pressState, 1);
    EXPECT_EQ(second.pressState, 0);

    parent.mouseRelease();
    EXPECT_EQ(parent.pressState, 0);
    // The release was sent to the parent only, so it has to pass it on, or the child would stay
    // pressed and in its selected colours.
    EXPECT_EQ(first.pressState, 0);
    EXPECT_EQ(parent.foregroundColor.state, 0);
    EXPECT_EQ(first.labelColor.state, 0);
}

namespace {
// Keeps a copy of each record, so the test can read it after notify has returned.
struct listener {
    std::vector<guiCallbackData> received;
    void onEvent(guiCallbackData& data) { received.push_back(data); }
};
}  // namespace

TEST_F(GuiBase, NotifyRaisesOneFloatValueWithNameAndXmlName) {
    guiBaseObject element;
    element.name = "Contrast";
    element.setXmlName("SHADER_CONTRAST");
    element.values.appendValue(1.25f, 0, 5);
    listener first, second;
    ofAddListener(element.elementEvent, &first, &listener::onEvent);
    ofAddListener(element.elementEvent, &second, &listener::onEvent);
    element.notify();
    for (listener* l : {&first, &second}) {
        // One notify gives each listener exactly one record, and the first listener doesn't use it
        // up for the second.
        ASSERT_EQ(l->received.size(), 1u);
        const guiCallbackData& data = l->received[0];
        EXPECT_EQ(data.elementName, "Contrast");
        EXPECT_EQ(data.xmlName, "SHADER_CONTRAST");
        ASSERT_EQ(data.values.size(), 1u);
        // The kind tells a receiver which field to read. For a float, the integer and text fields
        // keep their empty defaults.
        EXPECT_EQ(data.values[0].kind, guiValueFloat);
        EXPECT_FLOAT_EQ(data.values[0].floatValue, 1.25f);
        EXPECT_EQ(data.values[0].intValue, 0);
        EXPECT_TRUE(data.values[0].textValue.empty());
    }
    guiCallbackValue fresh;
    // A value nobody has filled says so by its kind, which sets it apart from a real float of 0.
    EXPECT_EQ(fresh.kind, guiValueUnset);
}
