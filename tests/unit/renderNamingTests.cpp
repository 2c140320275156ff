// What a batch of quorvane-render names, without OpenGL: each output's name
// from its base.
#include <gtest/gtest.h>

#include "renderBatch.h"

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

}  // namespace
