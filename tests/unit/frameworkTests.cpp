// The framework's plain-C++ rules: data path, log, numbers, events, text
// metrics. None of these needs a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capturedOutput.h"
#include "ofBitmapFont.h"
#include "ofEvent.h"
#include "ofLog.h"
#include "ofPrintable.h"
#include "ofTime.h"
#include "ofUtils.h"

// Checks the framework's free functions by calling them with fixed input and comparing the results
// with literal values. Log output is gathered by a CapturedOutput, which is created before the
// first line is logged. The event tests register Recorder objects that append to one shared vector
// of strings, so a single comparison shows which listeners ran, in what order and with what value.
// The clock test swaps the time source that the elapsed-time functions read and puts it back with
// nullptr before it ends.
TEST(DataPath, AddsTheDataFolderOnlyToPlainRelativePaths) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"images/", "data/images/"},
        {"readme.txt", "data/readme.txt"},
        {"", "data/"},
        {"/tmp/x.png", "/tmp/x.png"},
        {"data/images/a.png", "data/images/a.png"},
        {"C:/pictures/a.png", "C:/pictures/a.png"},
        {"./a.png", "data/./a.png"},
        {"datafile.png", "data/datafile.png"},
        {"data", "data/data"},
    };
    // The folder counts as present only with its slash: "data/images/a.png" stays as it is, while
    // "data" and "datafile.png" still get the prefix. A leading slash or a drive letter also
    // leaves the path alone.
    for (const auto& c : cases) EXPECT_EQ(ofToDataPath(c.in), c.out) << "path \"" << c.in << "\"";
}

TEST(Log, PrintsWarningsAndWorseWithTheirPrefixesInOrder) {
    CapturedOutput out;
    ofLog(OF_LOG_VERBOSE, "hidden verbose");
    ofLog(OF_LOG_NOTICE, "hidden notice");
    ofLog(OF_LOG_WARNING, "w");
    // ofPrintLine takes no level, so its text arrives without a prefix and keeps its place between
    // the warning and the error.
    ofPrintLine("plain line");
    ofLog(OF_LOG_ERROR, "e");
    ofLogf(OF_LOG_FATAL_ERROR, "listed %i files in %s", 3, "data/images/");
    ofLogf(OF_LOG_VERBOSE, "hidden %s", "too");
    std::vector<std::string> expected = {"OF_WARNING: w\n", "plain line\n", "OF_ERROR: e\n",
                                         "OF_FATAL_ERROR: listed 3 files in data/images/\n"};
    EXPECT_EQ(out.lines, expected);
}

TEST(Log, FormatArgumentsAreNeverReadAsFormats) {
    CapturedOutput out;
    // If the finished message were used as a format a second time, %s would read an argument that
    // was never passed and %n would write through one.
    ofLogf(OF_LOG_ERROR, "name %s", "100%s %n");
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "OF_ERROR: name 100%s %n\n");
}

// What a terminal would act on is shown, not done: controls (the line
// feed, ESC, DEL, the C1 range) and bytes that are no well-formed UTF-8
// become "\x" escapes; text, UTF-8 of every length among it, stays.
TEST(PrintableText, EscapesWhatATerminalWouldActOnAndKeepsText) {
    struct Case {
        const char* name;
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain", "photo 1.png", "photo 1.png"},
        {"OSC 52, which writes the clipboard", "\x1b]52;c;ZWNobyBQV05FRA==\x07.png", "\\x1b]52;c;ZWNobyBQV05FRA==\\x07.png"},
        {"a carriage return and a line feed", "a\rb\nc", "a\\x0db\\x0ac"},
        {"a tab, DEL and NUL", std::string("\t\x7f\0z", 4), "\\x09\\x7f\\x00z"},
        {"UTF-8 of two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
        {"a C1 control (CSI)", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        {"U+00A0 is text", "\xc2\xa0", "\xc2\xa0"},
        {"a stray continuation byte and a lone lead", "\x80 \xc3", "\\x80 \\xc3"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut short", "\xe2\x82", "\\xe2\\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ofPrintable(c.text), c.shown) << c.name;
        EXPECT_EQ(ofPrintable(c.shown), c.shown) << c.name << ": escaping twice changes nothing";
    }
}

// A report never prints a terminal's controls: a name's are shown escaped,
// and a name's line feed cannot start a line of its own; a text of several
// lines keeps them.
TEST(Log, NothingRawReachesTheOutputAndANameStaysOnItsLine) {
    CapturedOutput out;
    ofLog(OF_LOG_ERROR, "Could not load " + ofShownName("a\n\x1b]52;c;eA==\x07.png") + ".");
    ofLog(OF_LOG_ERROR, "Vertex shader reports:\n0:1(1): error\x1b[2J");
    EXPECT_EQ(out.lines, (std::vector<std::string>{"OF_ERROR: Could not load a\\x0a\\x1b]52;c;eA==\\x07.png.\n",
                                                     "OF_ERROR: Vertex shader reports:\n0:1(1): error\\x1b[2J\n"}));
}

TEST(NumberFormatting, IntegersAndFixedFloats) {
    EXPECT_EQ(ofToString(42), "42");
    EXPECT_EQ(ofToString(-7), "-7");
    struct Case {
        float value;
        int places;
        const char* text;
    } cases[] = {
        {1.0f, 2, "1.00"}, {0.5f, 3, "0.500"}, {-2.9f, 0, "-3"}, {2.5f, 0, "2"},
        {0.1f, 7, "0.1000000"}, {-0.0f, 1, "-0.0"}, {123456.0f, 1, "123456.0"},
    };
    // -2.9 rounds to -3, but 2.5 is an exact tie and goes to the even 2. Negative zero keeps its
    // sign.
    for (const auto& c : cases)
        EXPECT_EQ(ofToString(c.value, c.places), c.text) << c.value << " with " << c.places << " places";
}

TEST(Clock, TestsCanSetIt) {
    uint64_t now = 499;
    // The lambda holds a reference to now, so assigning to now moves the clock without installing
    // it again. It must be uninstalled before now goes out of scope.
    ofSetClockForTesting([&] { return now; });
    EXPECT_EQ(ofGetElapsedTimeMillis(), 499u);
    now = 1500;
    EXPECT_FLOAT_EQ(ofGetElapsedTimef(), 1.5f);
    ofSetClockForTesting(nullptr);
    // The real clock's value can't be known here, so the test only asks for less than an hour.
    EXPECT_LT(ofGetElapsedTimeMillis(), 1000u * 3600u);
}

// --- Events -----------------------------------------------------------------

namespace {

// A listener that logs its calls and can, while being called, raise a second event or register
// another listener.
struct Recorder {
    std::string name;
    std::vector<std::string>* calls;
    ofEvent<int>* chained = nullptr;
    Recorder* addOnCall = nullptr;
    void onEvent(int& value) {
        calls->push_back(name + ":" + std::to_string(value));
        if (chained) {
            // The incremented value goes into a local, so the chained raise can't alter the value
            // that later listeners of the outer event receive.
            int next = value + 1;
            ofNotifyEvent(*chained, next, this);
        }
        // ownEvent is dereferenced without a check, so it must be set whenever addOnCall is.
        if (addOnCall) ofAddListener(*ownEvent, addOnCall, &Recorder::onEvent);
    }
    void other(int& value) { calls->push_back(name + "-other:" + std::to_string(value)); }
    ofEvent<int>* ownEvent = nullptr;
};

}  // namespace

TEST(Event, ListenersRunInTheOrderAddedAndReAddingMovesToTheEnd) {
    std::vector<std::string> calls;
    Recorder a{"a", &calls}, b{"b", &calls}, c{"c", &calls};
    ofEvent<int> event;
    ofAddListener(event, &a, &Recorder::onEvent);
    ofAddListener(event, &b, &Recorder::onEvent);
    ofAddListener(event, &a, &Recorder::other);  // same object, other method: a separate listener
    ofAddListener(event, &c, &Recorder::onEvent);
    ofAddListener(event, &a, &Recorder::onEvent);  // moves a's first listener to the end
    int value = 1;
    // The sender passed here is a, yet b and c are called too: the sender does not select the
    // listeners.
    ofNotifyEvent(event, value, &a);
    std::vector<std::string> expected = {"b:1", "a-other:1", "c:1", "a:1"};
    EXPECT_EQ(calls, expected);
    // Five calls to ofAddListener leave four entries, because the last one repeats a pair of
    // object and method.
    EXPECT_EQ(event.listenerCount(), 4u);

    calls.clear();
    ofRemoveListener(event, &b, &Recorder::onEvent);
    ofNotifyEvent(event, value, &a);
    expected = {"a-other:1", "c:1", "a:1"};
    EXPECT_EQ(calls, expected);
}

TEST(Event, AListenerMayRaiseAnotherEventAndAddListenersForTheNextRaise) {
    std::vector<std::string> calls;
    ofEvent<int> first, second;
    Recorder inner{"inner", &calls};
    Recorder late{"late", &calls};
    // The braces fill the members up to addOnCall and leave ownEvent null, hence the assignment
    // that follows before any raise.
    Recorder outer{"outer", &calls, &second, &late};
    outer.ownEvent = &first;
    ofAddListener(first, &outer, &Recorder::onEvent);
    ofAddListener(second, &inner, &Recorder::onEvent);

    int value = 10;
    ofNotifyEvent(first, value, &outer);
    // The listener added during the raise is not called by that raise.
    std::vector<std::string> expected = {"outer:10", "inner:11"};
    EXPECT_EQ(calls, expected);

    calls.clear();
    // Otherwise the second raise would add late again while that same raise is running.
    outer.addOnCall = nullptr;
    ofNotifyEvent(first, value, &outer);
    // The chained raise finishes inside outer's call, so inner's entry comes before late's.
    expected = {"outer:10", "inner:11", "late:10"};
    EXPECT_EQ(calls, expected);
}

TEST(Event, ArgumentsArePassedByReference) {
    struct Doubler {
        void onEvent(int& v) { v *= 2; }
    } d1, d2;
    ofEvent<int> event;
    ofAddListener(event, &d1, &Doubler::onEvent);
    ofAddListener(event, &d2, &Doubler::onEvent);
    int value = 3;
    ofNotifyEvent(event, value, &d1);
    // Both listeners work on the caller's variable in turn: 3 becomes 6, then 12.
    EXPECT_EQ(value, 12);
}

// --- Bitmap text metrics -------------------------------------------------------

TEST(BitmapText, CellsAdvanceEightAndSitElevenAboveTheBaseline) {
    auto places = ofBitmapLayout("abc");
    ASSERT_EQ(places.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(places[i].cellX, 8 * i);
        EXPECT_EQ(places[i].cellTop, -11);
    }
    EXPECT_EQ(ofBitmapStringWidth("abc"), 24);
    EXPECT_EQ(ofBitmapStringWidth(""), 0);
}

TEST(BitmapText, LineFeedsReturnToTheStartAndStepDownBySummedThenTruncatedSteps) {
    // Baselines of lines 0..5: 0, 13.6, 27.2, 40.8, 54.4, 68 truncated.
    auto places = ofBitmapLayout("a\nb\nc\nd\ne\nf");
    ASSERT_EQ(places.size(), 6u);
    const int baselines[] = {0, 13, 27, 40, 54, 68};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(places[i].cellX, 0) << "line " << i;
        EXPECT_EQ(places[i].cellTop, baselines[i] - 11) << "line " << i;
    }
    // The widest line decides: four cells of 8 make 32, and the shorter second line adds nothing.
    EXPECT_EQ(ofBitmapStringWidth("abcd\nef"), 32);
}

TEST(BitmapText, ControlAndHighBytesAreSkippedWithoutAdvancing) {
    const std::string text = std::string("a\tb\rc") + char(0x7f) + char(0x80) + char(0xff) + "d";
    auto places = ofBitmapLayout(text);
    std::string drawn;
    for (const auto& p : places) drawn += char(p.code);
    EXPECT_EQ(drawn, std::string("abc") + char(0x7f) + "d");
    ASSERT_EQ(places.size(), 5u);
    // The d is the fifth drawn cell, so it sits at 4 * 8 = 32. Byte 0x7f takes a cell, while the
    // tab, the carriage return, 0x80 and 0xff take none.
    EXPECT_EQ(places[4].cellX, 32);
}
