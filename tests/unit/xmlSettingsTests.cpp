// The XML settings store: tag paths, which, fallbacks and hostile number
// texts; the printed form against TinyXML's own file saving; loading as
// TinyXML's own file loading does, and the refusal of files that are not
// settings files; the atomic save, its failures, symbolic links and a writer
// killed at random moments. Files live in fresh temporary folders and are
// named by absolute paths, so the data folder rule leaves them alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capturedOutput.h"
#include "childProcess.h"
#include "ofxXmlSettings.h"
#include "tempFolder.h"
#include "xmlDocumentDepth.h"

namespace fs = std::filesystem;

namespace {

// These bytes are what the store prints after 1, 0, 1, 0 are written at fourPaths in that order:
// four spaces of indent per level, six decimals, a line end after each top element and no XML
// declaration. The tests use the text both as input and as the expected content of a file.
const std::string startValuesText =
    "<SHADER_CONTRAST>\n    <val_0>1.000000</val_0>\n</SHADER_CONTRAST>\n"
    "<SHADER_BRIGHTNESS>\n    <val_0>0.000000</val_0>\n</SHADER_BRIGHTNESS>\n"
    "<SHADER_BLENDMIX>\n    <val_0>1.000000</val_0>\n</SHADER_BLENDMIX>\n"
    "<SHADER_BLENDMODE>\n    <val_0>0.000000</val_0>\n</SHADER_BLENDMODE>\n";

// The order matters: new top elements are appended as they are written, so writing along this
// array gives the element order of startValuesText.
const char* const fourPaths[] = {"SHADER_CONTRAST:val_0", "SHADER_BRIGHTNESS:val_0", "SHADER_BLENDMIX:val_0",
                                 "SHADER_BLENDMODE:val_0"};

// A load that fails is recorded with EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function
// that returns a value. The test then goes on with whatever the store holds.
ofxXmlSettings storeWith(const std::string& text) {
    ofxXmlSettings store;
    EXPECT_TRUE(store.loadFromBytes(text)) << text;
    return store;
}

// Entries of a folder whose name begins with "." (where a save's temporary
// file would be left).
std::vector<std::string> hiddenEntries(const std::string& folder) {
    // directory_iterator leaves out "." and "..", so a folder without leftovers gives an empty
    // list. Subfolders are not entered; a test that cares about one has to ask for it separately.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name[0] == '.') names.push_back(name);
    }
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tag paths
// ---------------------------------------------------------------------------

TEST(XmlSettingsPaths, emptyComponentsAreDropped) {
    // A path made of colons alone ends up the same as an empty path: no components at all, rather
    // than one empty name.
    struct Case {
        std::string path;
        std::vector<std::string> components;
    } cases[] = {
        {"SHADER_CONTRAST:val_0", {"SHADER_CONTRAST", "val_0"}},
        {"a::b", {"a", "b"}},
        {":a:b", {"a", "b"}},
        {"::a:::b::", {"a", "b"}},
        {"a", {"a"}},
        {":", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ofxXmlSettings::splitPath(c.path), c.components) << c.path;
}

// The document has values at two depths, so the extra colons are tried both between the top
// element and its child and in front of a three-part path. The fallback -1 would show a path that
// missed.
TEST(XmlSettingsPaths, doubledAndLeadingColonsReachTheSameElement) {
    ofxXmlSettings store = storeWith("<A><b>1</b><c><d>4</d></c></A>");
    for (const char* path : {"A:b", "A::b", ":A:b", "::A::b::"}) EXPECT_EQ(store.readNumber(path, -1, 0), 1) << path;
    for (const char* path : {"A:c:d", ":A::c:d"}) EXPECT_EQ(store.readNumber(path, -1, 0), 4) << path;

    // The write has to land in the existing d. Were the leading or doubled colon taken as an empty
    // name, new elements would show up in the printout. The b element keeps its text "1", since
    // six decimals are given just to the value that was written.
    EXPECT_EQ(store.writeNumber(":A::c:d", 5, 0), 0);
    EXPECT_EQ(store.printDocument(), "<A>\n    <b>1</b>\n    <c>\n        <d>5.000000</d>\n    </c>\n</A>\n");
}

TEST(XmlSettingsPaths, whichChoosesAmongSameNamedTopElementsOnly) {
    // The first A holds two v elements on purpose. If which were applied to the last component,
    // which 1 would read 9; applied to the top element it skips B, takes the second A and reads 2.
    // There is no third A, so which 2 gives the fallback -1.
    const std::string twoA = "<A><v>1</v><v>9</v></A><B /><A><v>2</v></A>";
    struct Case {
        int which;
        double expected;
    } reads[] = {{0, 1}, {1, 2}, {2, -1}};
    ofxXmlSettings store = storeWith(twoA);
    for (const Case& c : reads) EXPECT_EQ(store.readNumber("A:v", -1, c.which), c.expected) << "which " << c.which;

    // which = 1 writes the second A; which = 2 finds none and appends a
    // third at the end. Later components always take the first of their name.
    EXPECT_EQ(store.writeNumber("A:v", 7, 1), 1);
    // The result is counted after the write: three A elements now stand in the document, giving 3
    // - 1 = 2, while the write before it found two and gave 1.
    EXPECT_EQ(store.writeNumber("A:v", 8, 2), 2);
    EXPECT_EQ(store.printDocument(),
              "<A>\n    <v>1</v>\n    <v>9</v>\n</A>\n<B />\n<A>\n    <v>7.000000</v>\n</A>\n"
              "<A>\n    <v>8.000000</v>\n</A>\n");
}

// ---------------------------------------------------------------------------
// Reading numbers
// ---------------------------------------------------------------------------

TEST(XmlSettingsRead, textIsConvertedButMissingOrNonTextGivesTheFallback) {
    // The first child of v decides. Text there is converted even when it is no number, so "abc"
    // gives 0 and not 42, while "<!--c-->5" gives 42 although a number follows the comment. The
    // fallback means that there was no text to convert, not that the text was bad.
    struct Case {
        std::string document;
        double expected;  // the fallback is 42
    } cases[] = {
        {"<A><v>2.5</v></A>", 2.5},
        {"<A><v>abc</v></A>", 0},              // text that is no number
        {"<A><v>  -7.25xyz</v></A>", -7.25},   // leading number, rest ignored
        {"<A><v><![CDATA[3]]></v></A>", 3},    // CDATA is text too
        {"<A><v></v></A>", 42},                // no children
        {"<A><v /></A>", 42},
        {"<A><v><w>1</w></v></A>", 42},        // first child an element
        {"<A><v><!--c-->5</v></A>", 42},       // first child a comment
        {"<A><w>1</w></A>", 42},               // missing element
        {"<B><v>1</v></B>", 42},               // missing top element
        {"<A><!--v--><w>1</w></A>", 42},       // a comment is not an element named v
    };
    for (const Case& c : cases) {
        ofxXmlSettings store = storeWith(c.document);
        EXPECT_EQ(store.readNumber("A:v", 42, 0), c.expected) << c.document;
    }
    // An empty store is asked with a path of no components and with one that leads nowhere. Both
    // must give the fallback without creating elements along the way, as the empty printout
    // confirms.
    ofxXmlSettings empty;
    EXPECT_EQ(empty.readNumber("", 42, 0), 42);
    EXPECT_EQ(empty.readNumber("A:v", 42, 0), 42);
    EXPECT_EQ(empty.printDocument(), "") << "reading creates nothing";
}

// The expected values follow the rules of C's strtod: names for infinity and NaN are accepted,
// hexadecimal too, so "0x10" is 16. A 1 with 400 zeros is beyond the largest double, about
// 1.8e308, and becomes infinity; a 1 behind 5000 decimal zeros is too small and becomes 0.
TEST(XmlSettingsRead, hostileNumberTextsGiveWhatTheConversionGives) {
    struct Case {
        std::string text;
        double expected;  // NaN: expect NaN
    } cases[] = {
        {"nan", NAN},
        {"-nan", NAN},
        {"inf", INFINITY},
        {"-infinity", -INFINITY},
        {"1e999", INFINITY},
        {"-1e999", -INFINITY},
        {"1e-999", 0},
        {"1" + std::string(400, '0'), INFINITY},
        {"0." + std::string(5000, '0') + "1", 0},
        {"0x10", 16},
    };
    for (const Case& c : cases) {
        ofxXmlSettings store = storeWith("<A><v>" + c.text + "</v></A>");
        double got = store.readNumber("A:v", 42, 0);
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on a correct result.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.text;
        else
            EXPECT_EQ(got, c.expected) << c.text.substr(0, 20);
    }
}

// ---------------------------------------------------------------------------
// Writing numbers
// ---------------------------------------------------------------------------

TEST(XmlSettingsWrite, replacesInPlaceAndAppendsWhatIsNew) {
    // Starting from nothing, one write must create the top element and its child. A single text
    // child is printed on the same line as its tags, while child elements get lines of their own.
    ofxXmlSettings store;
    EXPECT_EQ(store.writeNumber("SHADER_CONTRAST:val_0", 1.0, 0), 0);
    EXPECT_EQ(store.printDocument(), "<SHADER_CONTRAST>\n    <val_0>1.000000</val_0>\n</SHADER_CONTRAST>\n");

    EXPECT_EQ(store.writeNumber("SHADER_CONTRAST:val_0", 2.5, 0), 0);
    // val_1 does not exist yet, so it is appended inside the SHADER_CONTRAST already there. The
    // result stays 0 because no second top element of that name was made.
    EXPECT_EQ(store.writeNumber("SHADER_CONTRAST:val_1", -0.5, 0), 0);
    // One write creates the whole chain of three elements, each inside the one before.
    EXPECT_EQ(store.writeNumber("OTHER:a:b", 3, 0), 0);
    EXPECT_EQ(store.printDocument(),
              "<SHADER_CONTRAST>\n    <val_0>2.500000</val_0>\n    <val_1>-0.500000</val_1>\n</SHADER_CONTRAST>\n"
              "<OTHER>\n    <a>\n        <b>3.000000</b>\n    </a>\n</OTHER>\n");
}

// The old content of v is a text followed by an element, so replacing just the first child would
// leave w behind. Attributes of v and of its parent stay, and the sibling u keeps its text as it
// was.
TEST(XmlSettingsWrite, keepsAttributesAndReplacesAllContent) {
    ofxXmlSettings store = storeWith("<A k=\"x\"><v q=\"1\">old<w /></v><u>2</u></A>");
    EXPECT_EQ(store.writeNumber("A:v", 4, 0), 0);
    EXPECT_EQ(store.printDocument(), "<A k=\"x\">\n    <v q=\"1\">4.000000</v>\n    <u>2</u>\n</A>\n");
}

// With three A elements the result is 3 - 1 = 2, although the write itself goes to the first. The
// C inside the third A is not at the top, so it is not counted: writing "C:x" makes a new top
// element and returns 0.
TEST(XmlSettingsWrite, returnsTheCountOfSameNamedTopElementsLessOne) {
    ofxXmlSettings store = storeWith("<A /><B /><A /><A><C /></A>");
    EXPECT_EQ(store.writeNumber("A:x", 1, 0), 2);
    EXPECT_EQ(store.writeNumber("B:x", 1, 0), 0);
    EXPECT_EQ(store.writeNumber("C:x", 1, 0), 0) << "a new top element C";
    EXPECT_EQ(store.writeNumber("C:x", 1, 5), 1) << "which 5 finds none: a second C";
}

// The text has fixed decimals and no exponent, so small values lose their digits: 1e-7 is saved as
// 0.000000 and reads back as 0, and -1e-7 keeps just its sign. Large values grow long instead,
// 1e20 taking 21 digits before the point.
TEST(XmlSettingsWrite, formatsWithSixDecimals) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.000000"}, {-0.5, "-0.500000"}, {1e-7, "0.000000"}, {123456.789, "123456.789000"},
        {-1e-7, "-0.000000"}, {1e20, "100000000000000000000.000000"},
    };
    for (const Case& c : cases) {
        ofxXmlSettings store;
        store.writeNumber("A", c.value, 0);
        EXPECT_EQ(store.printDocument(), std::string("<A>") + c.text + "</A>\n");
    }
}

// ---------------------------------------------------------------------------
// The printed form and loading, against TinyXML's own file handling
// ---------------------------------------------------------------------------

TEST(XmlSettingsFile, startValuesSaveAsExpectedAndAsTinyXmlWould) {
    std::string folder = makeTempDir();
    ofxXmlSettings store;
    // values[k] belongs to fourPaths[k]; the two must stay in step for the file to match
    // startValuesText.
    const double values[] = {1.0, 0.0, 1.0, 0.0};
    for (int k = 0; k < 4; ++k) store.writeNumber(fourPaths[k], values[k], 0);
    ASSERT_TRUE(store.saveDocument(folder + "/settings.xml"));
    EXPECT_EQ(readFile(folder + "/settings.xml"), startValuesText);

    // The same document is saved a second time by TinyXML itself, which ties the expected text
    // above to the library's format and not just to the constant in this test.
    ASSERT_TRUE(store.document.SaveFile(folder + "/tinyxml.xml"));
    EXPECT_EQ(readFile(folder + "/settings.xml"), readFile(folder + "/tinyxml.xml"));
    EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
}

// The reference goes through TinyXML's LoadFile and SaveFile, the store through its own functions,
// both from the same in.xml. The files in the folder are overwritten in each round of the loop.
TEST(XmlSettingsFile, loadsAndSavesAsTinyXmlsOwnFileHandling) {
    // Each text is loaded and saved by the store and by TinyXML's file
    // functions: same success, same bytes (line ends, byte-order mark, parse
    // errors that leave part of a document and all).
    const std::string texts[] = {
        startValuesText,
        "<A>\r\n    <v>1</v>\r\n</A>\r\n<B>\r<v>2</v>\r</B>\r",
        "\xEF\xBB\xBF<A><v>1</v></A>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!-- by hand -->\n<A x='1'>text<b/>more</A>",
        "<A><v>1</v></A><A><v>2</v>",          // truncated: a parse error after a whole element
        "<A><v>1</v></B>",                      // mismatched end tag
        "garbage \x01\x02\xFF",
        "<A>caf\xC3\xA9 &amp; &#x41;</A>",
        "<A>one\0<B>two</B></A>",               // the parser stops at a NUL byte
        "  \n ",
    };
    std::string folder = makeTempDir();
    for (const std::string& text : texts) {
        writeFile(folder + "/in.xml", text);
        TiXmlDocument reference;
        // The result may be false, and both sides are saved all the same: TinyXML keeps what it
        // parsed before an error, and the store has to keep the same part. That is why the load is
        // compared here and not asserted.
        bool referenceLoaded = reference.LoadFile(folder + "/in.xml");
        ASSERT_TRUE(reference.SaveFile(folder + "/reference.xml"));

        ofxXmlSettings store;
        EXPECT_EQ(store.loadDocument(folder + "/in.xml"), referenceLoaded) << text;
        ASSERT_TRUE(store.saveDocument(folder + "/ours.xml"));
        EXPECT_EQ(readFile(folder + "/ours.xml"), readFile(folder + "/reference.xml")) << text;
    }
}

// The file starts with one of the four elements plus a foreign one. The write replaces
// SHADER_CONTRAST where it stands and appends the other three after KEEP_ME, so the result is not
// in the order of startValuesText. KEEP_ME keeps its attribute and its 7, which is not rewritten
// as 7.000000.
TEST(XmlSettingsFile, anExtraTopElementSurvivesLoadWriteSave) {
    std::string folder = makeTempDir();
    writeFile(folder + "/settings.xml",
              "<SHADER_CONTRAST>\n    <val_0>2.000000</val_0>\n</SHADER_CONTRAST>\n"
              "<KEEP_ME a=\"1\">\n    <val_0>7</val_0>\n</KEEP_ME>\n");
    ofxXmlSettings store;
    ASSERT_TRUE(store.loadDocument(folder + "/settings.xml"));
    for (const char* path : fourPaths) store.writeNumber(path, 0.5, 0);
    // The save goes to the very file that was loaded, as it would when settings are updated.
    ASSERT_TRUE(store.saveDocument(folder + "/settings.xml"));
    EXPECT_EQ(readFile(folder + "/settings.xml"),
              "<SHADER_CONTRAST>\n    <val_0>0.500000</val_0>\n</SHADER_CONTRAST>\n"
              "<KEEP_ME a=\"1\">\n    <val_0>7</val_0>\n</KEEP_ME>\n"
              "<SHADER_BRIGHTNESS>\n    <val_0>0.500000</val_0>\n</SHADER_BRIGHTNESS>\n"
              "<SHADER_BLENDMIX>\n    <val_0>0.500000</val_0>\n</SHADER_BLENDMIX>\n"
              "<SHADER_BLENDMODE>\n    <val_0>0.500000</val_0>\n</SHADER_BLENDMODE>\n");
}

// Saving nothing succeeds, yet the empty file it makes counts as a failed load. A caller cannot
// take a true from saveDocument as a promise that loadDocument will succeed on the result.
TEST(XmlSettingsFile, anEmptyDocumentSavesAnEmptyFileThatDoesNotLoad) {
    std::string folder = makeTempDir();
    ofxXmlSettings empty;
    ASSERT_TRUE(empty.saveDocument(folder + "/empty.xml"));
    EXPECT_EQ(readFile(folder + "/empty.xml"), "");

    ofxXmlSettings store = storeWith("<A><v>1</v></A>");
    // This failure differs from a refusal: the empty file is opened and replaces the old content
    // with nothing, so the 1 is gone and the fallback 42 comes back. Paths that are refused, such
    // as a folder or an oversized file, leave the old content in place.
    EXPECT_FALSE(store.loadDocument(folder + "/empty.xml"));
    EXPECT_EQ(store.document.FirstChild(), nullptr) << "a file that opens empties the document";
    EXPECT_EQ(store.readNumber("A:v", 42, 0), 42);
}

TEST(XmlSettingsFile, relativeNamesLiveInTheDataFolder) {
    std::string folder = makeTempDir();
    // A relative name is resolved to "data" below the current folder, so that folder is made
    // before the save.
    fs::create_directory(folder + "/data");
    std::string before = fs::current_path();
    // The current folder belongs to the whole process. Until it is set back below, the checks use
    // EXPECT and not ASSERT, because an ASSERT that failed would leave the function early and run
    // later tests in the temporary folder.
    fs::current_path(folder);
    ofxXmlSettings store;
    store.writeNumber("A", 1, 0);
    EXPECT_TRUE(store.saveDocument("relative.xml"));
    ofxXmlSettings again;
    EXPECT_TRUE(again.loadDocument("relative.xml"));
    fs::current_path(before);
    EXPECT_EQ(readFile(folder + "/data/relative.xml"), "<A>1.000000</A>\n");
    EXPECT_EQ(again.readNumber("A", 0, 0), 1);
}

// ---------------------------------------------------------------------------
// Files that are not settings files
// ---------------------------------------------------------------------------

TEST(XmlSettingsLoad, filesThatAreNotSettingsFilesLeaveTheDocumentAsItWas) {
    std::string folder = makeTempDir();
    fs::create_directory(folder + "/folder");
    // A plain blocking open of a fifo for reading waits until a writer comes, and none does here.
    // A store that tried it would hang in this test instead of failing it.
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    // The text begins with a sound document of 15 bytes and then has as many spaces as the limit
    // allows bytes, so it is 15 bytes over. Size is the one ground for refusing it.
    std::string tooBig = "<A><v>1</v></A>" + std::string(ofxXmlSettings::maxFileBytes, ' ');
    writeFile(folder + "/tooBig.xml", tooBig);
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    writeFile(folder + "/deep.xml", deep);
    std::string manyAttributes = "<A";
    // The names a0, a1 and so on differ, so a duplicate name cannot be what fails the load.
    // TinyXML compares each new attribute with the ones before it, which for 80000 of them comes
    // to about 3.2 billion comparisons.
    for (int i = 0; i < 80000; ++i) manyAttributes += " a" + std::to_string(i) + "=\"\"";
    writeFile(folder + "/manyAttributes.xml", manyAttributes + " />");
    // With its end tags the same nesting is well formed, so this file has to be refused for its
    // depth, not for a parse error.
    std::string deepClosed = deep;
    for (int i = 0; i < 100000; ++i) deepClosed += "</a>";
    writeFile(folder + "/deepClosed.xml", deepClosed);

    const std::string paths[] = {
        folder + "/missing.xml", folder + "/folder", folder + "/fifo", "/dev/zero", "/dev/null",
        folder + "/tooBig.xml", folder + "/deep.xml", folder + "/deepClosed.xml", folder + "/manyAttributes.xml",
    };
    for (const std::string& path : paths) {
        // A fresh store for each path starts with a known value. Reading 5 and not the fallback 0
        // afterwards shows that the failed load did not touch the document.
        ofxXmlSettings store = storeWith("<KEPT><v>5</v></KEPT>");
        EXPECT_FALSE(store.loadDocument(path)) << path;
        EXPECT_EQ(store.readNumber("KEPT:v", 0, 0), 5) << path;
    }
}

TEST(XmlSettingsLoad, brokenFilesFailWithoutHarm) {
    std::string garbage;
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 4096; ++i) garbage += char(random());
    // The first 70 bytes of startValuesText are the whole first element, 65 bytes, and then
    // "<SHAD", a tag cut in its name. The text starting with a NUL is given its length of 9,
    // because a string built from the bare literal would end at that NUL and be empty.
    const std::string texts[] = {
        "", garbage, startValuesText.substr(0, 70), "<A><v>1</v", "<A x=\"1></A>", "<A><v>1</w></A>",
        std::string("\0<A>1</A>", 9), "<A>\xE0", "\xEF\xBB\xBF<A>\xF0",
    };
    for (const std::string& text : texts) {
        ofxXmlSettings store;
        EXPECT_FALSE(store.loadFromBytes(text)) << text;
        // The value read does not matter; the point is that a store can still be read and written
        // after a failed load.
        store.readNumber("A:v", 0, 0);
        // This write also makes sure that the printout holds at least one element, since an empty
        // one would not load and the check below would fail for the wrong reason.
        store.writeNumber("A:v", 1, 0);
        ofxXmlSettings again;
        EXPECT_TRUE(again.loadFromBytes(store.printDocument())) << "what is left saves as a loadable file: " << text;
    }
}

TEST(XmlSettingsLoad, nestingBeyondTheLimitIsRefusedHoweverItHides) {
    // Each unit is repeated; a text the scan lets through must really nest
    // no deeper than the limit, and each "deep" text really nests deeply.
    struct Case {
        // The prefix comes once and sets how the bytes are read, for instance as UTF-8; the unit
        // follows 1000 times.
        std::string prefix, unit;
        bool refused;
    } cases[] = {
        {"", "<a>", true},
        {"", "<a></a>", false},
        {"", "<a/>", false},
        {"", "<a x='/'>", true},
        {"", "<a><!--</a>-->", true},
        {"", "<a><![CDATA[</a>]]>", true},
        {"", "<a><!x </a>", true},             // unknown markup hides the "</a"
        {"", "<a>\xE0</a>", false},            // read byte by byte: balanced
        {"\xEF\xBB\xBF", "<a>\xE0</a>", true}, // read as UTF-8: the lead byte takes "</"
        {"<?xml version='1.0'?>", "<a>\xE0</a>", true},
        {"<?xml encoding='latin-1'?>", "<a>\xE0</a>", false},
        {"", "<a x='\xE0'>\xC3</a>", false},
        {"\xEF\xBB\xBF<x>\xC3\xA9", std::string("\0<a>", 4), false},  // nothing after a NUL counts
        {"<!-- <a> -->", "<b></b>", false},
    };
    for (const Case& c : cases) {
        std::string text = c.prefix;
        // A unit that leaves its element open adds a level each time, so a deep text ends up near
        // 1000 levels, far above the 100 asked for below. A balanced unit stays at one level
        // however often it comes.
        for (int i = 0; i < 1000; ++i) text += c.unit;
        ofxXmlSettings store;
        // The result is not checked, because a text that passes the scan can still end in a parse
        // error, like the one whose x is left open at the NUL. The store starts empty, so whether
        // it holds a node afterwards tells a refused text from a parsed one.
        store.loadFromBytes(text);
        TiXmlDocument parsed;
        // TinyXML reads the same text without the store in between, which gives the real depth to
        // hold the scan's decision against.
        parsed.Parse(text.c_str());
        int depth = elementDepth(parsed);
        if (c.refused) {
            EXPECT_EQ(store.document.FirstChild(), nullptr) << c.prefix << c.unit;
            EXPECT_GT(depth, 100) << "not really deep: " << c.prefix << c.unit;
        } else {
            EXPECT_NE(store.document.FirstChild(), nullptr) << c.prefix << c.unit;
            EXPECT_LE(depth, ofxXmlSettings::maxNestingDepth + 1) << c.prefix << c.unit;
        }
    }
}

TEST(XmlSettingsLoad, aFileThatWouldNotPrintBackLoadableIsRefusedAndNothingOfItKept) {
    // Read as UTF-8, a stray lead byte takes the quote or "<" after it once
    // the document is printed again with other content after it.
    struct Case {
        // The same stray byte 0xE0 stands in refused and in accepted texts. What decides is the
        // encoding: with a byte-order mark or a UTF-8 declaration it begins a sequence that is not
        // completed, while under latin-1 or without a declaration it is one character.
        const char* what;
        std::string text;
        bool loads;
    } cases[] = {
        {"UTF-8 by declaration, a stray lead byte in a value",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<A x=\"\xE0\"><v>1</v></A>\n", false},
        {"UTF-8 by byte-order mark, a cut sequence in text", "\xEF\xBB\xBF<A><v>1\xC3</v></A>\n", false},
        {"UTF-8, an overlong form", "\xEF\xBB\xBF<A><v>\xC0\xAF</v></A>\n", false},
        {"UTF-8, well formed characters", "\xEF\xBB\xBF<A x=\"\xC3\xA9\"><v>1 \xE2\x82\xAC</v></A>\n", true},
        {"a declared single-byte encoding keeps its high bytes", "<?xml version=\"1.0\" encoding=\"latin-1\" ?>\n<A x=\"\xE0\"><v>1</v></A>\n", true},
        {"no declaration: bytes read one by one", "<A x=\"\xE0\"><v>1</v></A>\n", true},
        {"a parse error after such bytes", "\xEF\xBB\xBF<A x=\"\xE0\xDF\"><v>1</v></A><B", false},
    };
    for (const Case& c : cases) {
        ofxXmlSettings store;
        EXPECT_EQ(store.loadFromBytes(c.text), c.loads) << c.what;
        // A parse error by itself leaves the part read before it in the document, as
        // brokenFilesFailWithoutHarm relies on. The last case shows that this part is dropped too
        // when it holds bytes that would not print back.
        if (!c.loads) {
            EXPECT_EQ(store.document.FirstChild(), nullptr) << "something was kept: " << c.what;
            continue;
        }
        // Whatever loads saves as a file that loads again, after a write too.
        store.writeNumber("A:v", 2.5, 0);
        // B is appended behind A, so the printed text has more content after the loaded bytes,
        // which is where a lead byte taking its neighbour would do damage. Reading 2.5 from the
        // reloaded A then shows that nothing was swallowed.
        store.writeNumber("B:val_0", 1, 0);
        ofxXmlSettings again;
        EXPECT_TRUE(again.loadFromBytes(store.printDocument())) << c.what;
        EXPECT_EQ(again.readNumber("A:v", 0, 0), 2.5) << c.what;
    }
}

TEST(XmlSettingsLoad, aDeclarationTinyXmlCannotPrintBackIsRefused) {
    // TinyXML prints declaration values inside double quotes unescaped: a
    // quote would swallow the elements after it once saved, an entity or a
    // multi-byte character would read differently.
    for (const char* declaration : {"<?xml version='1\"0'?>", "<?xml version=\"1\" encoding=\"&quot;\"?>",
                                    "<?xml version=\"1&#34;\"?>", "<?xml version=1&quot;0?>",
                                    "<?xml version='1.0\" ?><A>", "<?xml ?><?xml encoding=x\xC5?>"}) {
        // As an example, version='1"0' would be printed as version="1"0", where the value ends
        // after the 1 and the rest is read as something else. The refusal has to come before the
        // old content is replaced, so KEPT must still read 5.
        ofxXmlSettings store = storeWith("<KEPT>5</KEPT>");
        EXPECT_FALSE(store.loadFromBytes(std::string(declaration) + "<A>1</A>")) << declaration;
        EXPECT_EQ(store.readNumber("KEPT", 0, 0), 5) << declaration;
    }
    // Single quotes as such are no ground for refusal. These values hold no quote, entity or
    // multi-byte character, so they mean the same once printed inside double quotes.
    EXPECT_EQ(storeWith("<?xml version=\"1.0\" encoding='UTF-8' standalone=\"yes\"?><A>1</A>").readNumber("A", 0, 0), 1);
}

// The cases put ">" in double and single quotes, a "/>" that must not be taken for the end of an
// empty element, and a value on an element before the one that is read.
TEST(XmlSettingsLoad, anAttributeValueHoldingAGreaterThanSignLoadsItsValues) {
    // Well formed: ">" needs no escape in a quoted value. The file's values
    // are read, and what is saved from it loads again the same.
    struct Case {
        const char* text;
        const char* path;
    } cases[] = {
        {"<A n=\"x>y\"><v>2.5</v></A>", "A:v"},
        {"<A n='x>y' m=\"/>\"><v>2.5</v></A>", "A:v"},
        {"<A n=\"a>b\"/><B><v>2.5</v></B>", "B:v"},
    };
    for (const Case& c : cases) {
        ofxXmlSettings store;
        ASSERT_TRUE(store.loadFromBytes(c.text)) << c.text;
        EXPECT_EQ(store.readNumber(c.path, 0, 0), 2.5) << c.text;
        ofxXmlSettings again;
        ASSERT_TRUE(again.loadFromBytes(store.printDocument())) << c.text;
        // Loading and printing must settle after the first save: printing what was reloaded gives
        // the same bytes again, so repeated saves do not slowly change a file.
        EXPECT_EQ(again.printDocument(), store.printDocument()) << c.text;
    }
    ofxXmlSettings store = storeWith("<A n=\"x>y\"><v>2.5</v></A>");
    // The number alone would not show an attribute cut off at its ">", so the value itself is
    // compared.
    EXPECT_STREQ(store.document.FirstChildElement("A")->Attribute("n"), "x>y");
}

TEST(XmlSettingsLoad, theNestingAndAttributeLimitsThemselves) {
    std::string open, close, attributes;
    for (int i = 0; i < ofxXmlSettings::maxNestingDepth; ++i) open += "<a>", close += "</a>";
    // Each value is itself an "=", so the text has two of them per attribute. A scan that counted
    // the quoted ones as well would reach the limit at half the allowed number.
    for (int i = 0; i < ofxXmlSettings::maxAttributesPerElement; ++i) attributes += " a" + std::to_string(i) + "='='";
    ofxXmlSettings store;
    EXPECT_TRUE(store.loadFromBytes(open + "1" + close));
    // One more pair around the accepted text makes it a single level too deep, so the two checks
    // fix the limit from both sides.
    EXPECT_FALSE(store.loadFromBytes("<a>" + open + "1" + close + "</a>"));
    // An empty element is a level too, and so is an unfinished one: both
    // are refused, leaving the document as it was.
    for (const std::string& text : {open + "<b/>" + close, open + "<b"}) {
        ofxXmlSettings kept = storeWith("<KEPT>5</KEPT>");
        EXPECT_FALSE(kept.loadFromBytes(text));
        EXPECT_EQ(kept.readNumber("KEPT", 0, 0), 5) << text;
    }
    // The store has just refused a text and must still accept the next good one, here with exactly
    // the allowed number of attributes. The extra b below is one too many and has a name of its
    // own, so it is no duplicate.
    EXPECT_TRUE(store.loadFromBytes("<a" + attributes + "/>"));
    EXPECT_FALSE(store.loadFromBytes("<a" + attributes + " b='1'/>"));
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

TEST(XmlSettingsSave, failuresAreLoggedAndKeepWhatWasThere) {
    // Three kinds of target that cannot be written: a parent folder that does not exist, a name
    // taken by a folder, and a link that leads to no file.
    std::string folder = makeTempDir();
    fs::create_directory(folder + "/inTheWay.xml");
    // The file inside would be lost if a save cleared the folder away to make room, so its content
    // is checked at the end.
    writeFile(folder + "/inTheWay.xml/inside", "kept");
    // The two links point at each other, so following them does not end at a file. The save has to
    // give up with an error and not go round for ever.
    ASSERT_EQ(symlink("loop2.xml", (folder + "/loop1.xml").c_str()), 0);
    ASSERT_EQ(symlink("loop1.xml", (folder + "/loop2.xml").c_str()), 0);
    const std::string names[] = {folder + "/missing/settings.xml", folder + "/inTheWay.xml", folder + "/loop1.xml"};
    for (const std::string& name : names) {
        ofxXmlSettings store = storeWith(startValuesText);
        // The capture begins after the store is loaded, so the comparison covers just what the
        // save prints: exactly one line, with the name as it was passed in.
        CapturedOutput output;
        EXPECT_FALSE(store.saveDocument(name));
        EXPECT_EQ(output.all(), "OF_ERROR: Could not save " + name + ".\n");
    }
    EXPECT_EQ(readFile(folder + "/inTheWay.xml/inside"), "kept");
    EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
    // A failed save must not create the missing parent folder on the way.
    EXPECT_FALSE(fs::exists(folder + "/missing"));
}

TEST(XmlSettingsSave, aSymbolicLinkKeepsPointingToItsTarget) {
    std::string folder = makeTempDir();
    fs::create_directory(folder + "/real");
    writeFile(folder + "/real/settings.xml", "old");
    // This target is relative, so it counts from the folder the link is in and not from the
    // current folder. The second link is absolute and points to a file that does not exist yet,
    // which the save has to create.
    ASSERT_EQ(symlink("real/settings.xml", (folder + "/link.xml").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/real/new.xml").c_str(), (folder + "/dangling.xml").c_str()), 0);

    ofxXmlSettings store = storeWith(startValuesText);
    for (const char* name : {"/link.xml", "/dangling.xml"}) {
        EXPECT_TRUE(store.saveDocument(folder + name)) << name;
        // Renaming a finished file onto the link's own name would put a plain file in its place
        // and leave the target with its old content. This check and the two readFile checks below
        // catch that.
        EXPECT_TRUE(fs::is_symlink(folder + name)) << name;
    }
    EXPECT_EQ(fs::read_symlink(folder + "/link.xml"), "real/settings.xml");
    EXPECT_EQ(readFile(folder + "/real/settings.xml"), startValuesText);
    EXPECT_EQ(readFile(folder + "/real/new.xml"), startValuesText);
    // Both folders are searched, since a temporary file could be left beside the link or beside
    // its target.
    EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
    EXPECT_EQ(hiddenEntries(folder + "/real"), std::vector<std::string>{});
}

TEST(XmlSettingsSave, keepsTheFilesPermissionsOrGivesWhatANewFileGets) {
    std::string folder = makeTempDir();
    writeFile(folder + "/private.xml", "old");
    // chmod sets the mode exactly, whatever the umask was when the file was made. 0640 also
    // differs from the 0644 a new file gets below, so a save that replaced the file without
    // carrying over its mode would show.
    ASSERT_EQ(chmod((folder + "/private.xml").c_str(), 0640), 0);
    // With this mask a new file gets 0666 without the bits 022, which is 0644. The mask belongs to
    // the whole process, so it is put back before the first ASSERT that could leave the test
    // early.
    mode_t mask = umask(022);
    ofxXmlSettings store = storeWith(startValuesText);
    EXPECT_TRUE(store.saveDocument(folder + "/private.xml"));
    EXPECT_TRUE(store.saveDocument(folder + "/fresh.xml"));
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat((folder + "/private.xml").c_str(), &info), 0);
    // st_mode also holds the file type, so it is cut down to the permission bits before the
    // comparison.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_EQ(stat((folder + "/fresh.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(XmlSettingsSave, aWriterKilledAtAnyMomentLeavesAWholeFile) {
    std::string folder = makeTempDir();
    std::string path = folder + "/settings.xml";
    ofxXmlSettings first = storeWith(startValuesText);
    // A whole file has to be there before the first round, because a writer may be killed before
    // its first save is finished.
    ASSERT_TRUE(first.saveDocument(path));

    // The seed makes the delays repeatable, but not the moment of the kill within a save, which
    // also depends on how the system schedules the child. Hence the many rounds.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> delayMicroseconds(200, 3000);
    for (int round = 0; round < 200; ++round) {
        ChildProcess writer([&] {
            ofxXmlSettings store;
            for (int i = 1;; ++i) {
                // The numbers change with each save: round 3 with i = 2 writes 3002, 3003, 3004
                // and 3005. The writer is therefore replacing the file with new content over and
                // over until it is killed.
                for (int k = 0; k < 4; ++k) store.writeNumber(fourPaths[k], round * 1000.0 + i + k, 0);
                store.saveDocument(path);
            }
            // The loop above has no end, so this line is not reached; it gives the lambda its int
            // result.
            return 0;
        });
        ASSERT_TRUE(writer.started());
        usleep(delayMicroseconds(random));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up. What is in
        // the file at that moment is what the load below has to cope with.
        writer.stop(SIGKILL);

        ofxXmlSettings store;
        ASSERT_TRUE(store.loadDocument(path)) << "round " << round << ":\n" << readFile(path);
        // The writer stores finite numbers, so a NaN here can just be the fallback, which means
        // that an element or its text is missing from the file.
        for (const char* valuePath : fourPaths)
            ASSERT_FALSE(std::isnan(store.readNumber(valuePath, NAN, 0))) << "round " << round << " " << valuePath;
    }
}
