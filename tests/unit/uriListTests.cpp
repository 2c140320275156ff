// The file lists other programs hand over: text/uri-list lines, and the
// local path of a file: URI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

#include "ofUriList.h"

TEST(UriList, TakesOneUriALineWithoutCommentsBlankLinesOrLineEnds) {
    const std::string text = "# from a file manager\r\nfile:///a.png\r\n\r\n  file:///b.png \nhttp://x/c\r\nfile:///d";
    EXPECT_EQ(ofParseUriList(text, 10), (std::vector<std::string>{"file:///a.png", "file:///b.png", "http://x/c",
                                                                   "file:///d"}));
    EXPECT_EQ(ofParseUriList(text, 2), (std::vector<std::string>{"file:///a.png", "file:///b.png"}));
    // Cut short: the last line may be part of a name only.
    EXPECT_EQ(ofParseUriList(text, 10, false).back(), "http://x/c");
    EXPECT_TRUE(ofParseUriList("", 10).empty());
}

TEST(UriList, AFileUriNamesALocalPathWithItsEscapesDecoded) {
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    struct Case {
        std::string uri;
        bool local;
        std::string path;
    };
    const Case cases[] = {
        {"file:///home/ann/a%20b.png", true, "/home/ann/a b.png"},
        {"file:/home/ann/x.png", true, "/home/ann/x.png"},
        {"FILE://localhost/tmp/%C3%A9t%C3%A9.jpg", true, "/tmp/\xC3\xA9t\xC3\xA9.jpg"},
        {"file://" + std::string(host) + "/tmp/h.png", true, "/tmp/h.png"},
        {"file:///tmp/100%25.png", true, "/tmp/100%.png"},
        {"file:///tmp/q.png?x=1#y", true, "/tmp/q.png"},
        {"file://elsewhere.example/tmp/a.png", false, ""},
        {"file:///tmp/a%00.png", false, ""},
        {"file:///tmp/bad%2", false, ""},
        {"file:///tmp/bad%zz", false, ""},
        {"file:relative.png", false, ""},
        {"http://example.org/a.png", false, ""},
        {"/tmp/a.png", false, ""},
    };
    for (const Case& c : cases) {
        std::string path = "unchanged";
        EXPECT_EQ(ofFileUriToPath(c.uri, path), c.local) << c.uri;
        EXPECT_EQ(path, c.local ? c.path : "unchanged") << c.uri;
    }
}
