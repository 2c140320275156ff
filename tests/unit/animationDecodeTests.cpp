// Animations decoded in the decoder process: every frame composed as
// browsers compose it (GIF disposal to nothing, to the background and to
// the previous state, a transparent index, a local palette; WebP blending
// and disposal), the delays as browsers play them (0 or 1 hundredth, or a
// WebP's 10 ms or less, as 100 ms), the loop count kept; stills stay stills,
// and an animation past the budget is refused with its frame count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animationSamples.h"
#include "ofImageDecoder.h"
#include "tempFolder.h"

namespace {

void expectFrames(const ofAnimationPtr& animation, const AnimationSample& expected, const std::string& name) {
    ASSERT_TRUE(animation) << name;
    ASSERT_EQ(animation->frameCount(), int(expected.frames.size())) << name;
    EXPECT_EQ(animation->loopCount(), expected.loops) << name;
    for (int i = 0; i < animation->frameCount(); ++i) {
        const ofPixelRows rows = animation->frame(i);
        EXPECT_FALSE(rows.blueFirst);
        EXPECT_EQ(lettersOf(rows.top, rows.width, rows.height), expected.frames[size_t(i)]) << name << " frame " << i;
        EXPECT_EQ(animation->delayMs(i), expected.delaysMs[size_t(i)]) << name << " frame " << i;
    }
}

ofPictureResult decodeFrames(const std::string& path, ofAnimationPtr& frames, ofDecodedPicture& still,
                             uint64_t maxBytes = ofMaxDecodedBytes) {
    ofImageDecoder decoder;
    return decoder.decode(path, 4096, maxBytes, still, {}, {}, &frames);
}

TEST(AnimationDecode, FramesAreComposedAsBrowsersComposeThem) {
    TempFolder folder;
    ASSERT_TRUE(writeFile(folder.path("a.gif"), gifFileOf(gifSample)));
    ASSERT_TRUE(writeFile(folder.path("a.webp"), webpFileOf(webpSample)));
    // A block wholly off the screen, to be put back as it was, draws nothing
    // and puts back nothing.
    const AnimationSample offScreen = {{{0, 0, 4, 4, std::string(16, 'R'), 0, true, 10},
                                        {6, 0, 2, 2, "GGGG", 3, true, 10},
                                        {0, 0, 1, 1, "B", 0, true, 10}},
                                       {"RRRR/RRRR/RRRR/RRRR", "RRRR/RRRR/RRRR/RRRR", "BRRR/RRRR/RRRR/RRRR"},
                                       {100, 100, 100},
                                       0};
    ASSERT_TRUE(writeFile(folder.path("off.gif"), gifFileOf(offScreen)));
    struct Case {
        const char* file;
        const AnimationSample& expected;
    } cases[] = {{"a.gif", gifSample}, {"a.webp", webpSample}, {"off.gif", offScreen}};
    for (const Case& c : cases) {
        ofAnimationPtr frames;
        ofDecodedPicture still;
        const ofPictureResult result = decodeFrames(folder.path(c.file), frames, still);
        ASSERT_TRUE(result) << c.file << ": " << result.text();
        EXPECT_TRUE(still.empty()) << c.file;
        expectFrames(frames, c.expected, c.file);
    }
}

TEST(AnimationDecode, StillsStayStillsAndAnAnimationComesAsAStillUnlessAskedForFrames) {
    TempFolder folder;
    // Blocks without a loop extension form one picture, as before.
    ASSERT_TRUE(writeFile(folder.path("blocks.gif"), gifAnimation(4, 4, gifSample.stored, 0, false)));
    ASSERT_TRUE(writeFile(folder.path("one.webp"), webpAnimation(4, 4, {webpSample.stored[0]}, 0)));
    ASSERT_TRUE(writeFile(folder.path("a.gif"), gifFileOf(gifSample)));
    for (const char* file : {"blocks.gif", "one.webp"}) {
        ofAnimationPtr frames;
        ofDecodedPicture still;
        const ofPictureResult result = decodeFrames(folder.path(file), frames, still);
        ASSERT_TRUE(result) << file << ": " << result.text();
        EXPECT_FALSE(frames) << file;
        EXPECT_FALSE(still.empty()) << file;
        EXPECT_EQ(still.rows().width, 4) << file;
    }
    ofImageDecoder decoder;
    ofDecodedPicture still;
    ASSERT_TRUE(decoder.decode(folder.path("a.gif"), 4096, ofMaxDecodedBytes, still));
    EXPECT_EQ(still.rows().width, 4);
}

TEST(AnimationDecode, FramesPastTheBudgetAreRefusedWithTheirCount) {
    TempFolder folder;
    std::vector<AnimationFrame> many;
    for (int i = 0; i < 40; ++i) many.push_back({0, 0, 64, 64, std::string(64 * 64, "RGB"[i % 3]), 0, true, 4});
    ASSERT_TRUE(writeFile(folder.path("many.gif"), gifAnimation(64, 64, many, 0)));
    ofAnimationPtr frames;
    ofDecodedPicture still;
    // 40 frames of 16 kB are 640 kB: not within 256 kB.
    const ofPictureResult result = decodeFrames(folder.path("many.gif"), frames, still, 256 << 10);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.kind(), ofRefusalKind::tooLargeForMemory);
    EXPECT_EQ(result.text().rfind("too large for memory: 40 frames of 64 x 64 pixels need ", 0), 0u) << result.text();
    EXPECT_FALSE(frames);
    ASSERT_TRUE(decodeFrames(folder.path("many.gif"), frames, still));
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->frameCount(), 40);
    EXPECT_EQ(lettersOf(frames->frame(39).top, 4, 1), "RRRR");  // the 40th is red again, its first row
    EXPECT_EQ(frames->delayMs(39), 40);
}

}  // namespace
