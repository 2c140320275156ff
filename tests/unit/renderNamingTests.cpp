// What a batch of quorvane-render names and prints, without OpenGL: each
// output's name from its base, and names shown with the characters a
// terminal would act on made harmless.
#include <gtest/gtest.h>

#include "renderBatch.h"
#include "renderProgress.h"

namespace {

TEST(BatchOutputName, IsTheBasesNameWithTheNewEnding) {
    struct Case {
        const char* base;
        const char* ending;
        const char* expected;
    };
    const Case cases[] = {
        {"photo.jpg", ".png", "photo.png"},
        {"/photos/2024/beach.JPG", ".jpg", "beach.jpg"},
        {"a.b/photo", ".tif", "photo.tif"},
        {"x.tar.gz", ".webp", "x.tar.webp"},
        {"photos/.hidden", ".png", ".hidden.png"},
        {"name with spaces.jpeg", ".jpeg", "name with spaces.jpeg"},
    };
    for (const Case& c : cases) EXPECT_EQ(batchOutputName(c.base, c.ending), c.expected) << c.base;
}

TEST(RenderProgress, ShowsControlCharactersOfNamesAsQuestionMarks) {
    EXPECT_EQ(renderProgress::printable("in/\033[31mred\r\n.png"), "in/?[31mred??.png");
    EXPECT_EQ(renderProgress::printable("caf\xc3\xa9 \x7f.jpg"), "caf\xc3\xa9 ?.jpg") << "UTF-8 stays, DEL does not";
}

}  // namespace
