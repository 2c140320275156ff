// The settings store's pre-scan, by itself: each of the parser's token rules
// it mirrors, the limits, and the one promise that makes it safe (what it
// lets through never nests deeper than the limit once TinyXML parses it),
// checked on named cases and on many generated documents.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xmlDocumentDepth.h"
#include "xmlNestingScan.h"

namespace {

// How deep TinyXML really nests these bytes, read as the store hands them
// over: cut at the first NUL, padded so a lead byte's step stays inside.
int parsedDepth(const std::string& bytes) {
    std::string text = bytes.substr(0, bytes.find('\0'));
    text.append(4, '\0');
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return elementDepth(document);
}

const std::string bom = "\xEF\xBB\xBF";

}  // namespace

TEST(XmlNestingScan, followsEachTokenRuleOfTheParser) {
    struct Case {
        const char* what;
        std::string text;
        bool refused;  // at a depth limit of 2 and an attribute limit of 2
    } cases[] = {
        {"two levels", "<a><b/></a>", false},
        {"three levels", "<a><b><c/></b></a>", true},
        {"an unfinished element is a level", "<a><b><c", true},
        {"end tags close their level", "<a><b/></a><a><b></b></a>", false},
        {"a stray end tag at the top level closes nothing", "</x></x><a><b><c/></b></a>", true},
        {"a comment hides tags up to its first -->", "<a><!--<b><c>--></a>", false},
        {"a comment ends at the first -->", "<a><!-- --> <b><c/></b> --></a>", true},
        {"CDATA hides tags up to its first ]]>", "<a><b><![CDATA[<c>]]></b></a>", false},
        {"unknown markup ends at its first >", "<a><!x <b> <c/></a>", false},
        {"unknown markup ends at its first >, tags after it count", "<a><!x <b><c><d/></c></a>", true},
        {"\">\" in a double-quoted value", "<a n=\"x>y\"><b/></a>", false},
        {"\">\" in single- and double-quoted values", "<a n='x>y' m=\"'>\"><b/></a>", false},
        {"\">\" in a value, spaces around \"=\"", "<a n = \"x>y\"/><a><b/></a>", false},
        {"\">\" in a value, the levels after it count", "<a n=\"x>y\"><b><c/></b></a>", true},
        {"\">\" in a value of an empty element", "<a><b n=\"/>\"/></a>", false},
        {"a tag inside a value is no level", "<a n=\"<b><c>\"><b/></a>", false},
        {"a quote after a bare value: the ends differ", "<a n=x\"y>z\"><b/></a>", true},
        {"a quote without \"=\", no \">\" in it", "<a \"x\"><b/></a>", false},
        {"read byte by byte, a high byte is one character", "<a>\xE0</a><b><c/></b>", false},
        {"after a byte-order mark a lead byte takes \"</\"", bom + "<a>\xE0</a><b><c/></b>", true},
        {"a declaration naming UTF-8", "<?xml version='1.0' encoding='UTF-8'?><a>\xE0</a><b><c/></b>", true},
        {"a declaration naming no encoding", "<?xml version='1.0'?><a>\xE0</a><b><c/></b>", true},
        {"a declaration naming another encoding", "<?xml encoding='latin-1'?><a>\xE0</a><b><c/></b>", false},
        {"in UTF-8 a lead byte in a value takes the quote", bom + "<a n='\xE0'>'><b><c/></b></a>", true},
        {"nothing after a NUL byte counts", std::string("<a><b/></a>\0<a><b><c>", 21), false},
        {"a declaration value TinyXML prints back unreadably", "<?xml version='1\"0'?><a/>", true},
        {"\"=\" in quoted values is no attribute", "<a x='=' y=\"==\"/>", false},
        {"two attributes", "<a x='1' y='2'/>", false},
        {"three attributes", "<a x='1' y='2' z='3'/>", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xmlNestingScanRefuses(c.text, 2, 2), c.refused) << c.what;
        if (!c.refused) {
            EXPECT_LE(parsedDepth(c.text), 2) << "let through too deep: " << c.what;
        }
    }
}

TEST(XmlNestingScan, whatItLetsThroughNeverNestsDeeperThanTheLimit) {
    // Documents strung together from the tokens the rules are about; the
    // scan may refuse more than it must, never let a deeper one through.
    const std::string tokens[] = {"<a>", "</a>", "<b/>", "<a n=\"", "<a n='", "\"", "'", ">", "/>", "=",
                                  " ",   "<!--", "-->",  "<![CDATA[", "]]>", "<!x", "\xE0", "\xC3", "<?xml ?>",
                                  "<?xml encoding='latin-1'?>", "</", "<", "x"};
    std::mt19937 random(15);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    int letThrough = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = round % 3 == 0 ? bom : "";
        for (int n = length(random); n > 0; --n) text += tokens[pick(random)];
        if (xmlNestingScanRefuses(text, 3, 64)) continue;
        ++letThrough;
        ASSERT_LE(parsedDepth(text), 3) << "let through too deep: " << text;
    }
    EXPECT_GT(letThrough, 1000) << "the scan refuses nearly everything";
}
