// quorvane-render with animated inputs, as a user runs it: --frame N renders
// frame N of the blend (each frame the expected composition), a .webp OUT
// is the whole blended animation with its delays and loop count (read back
// by libwebp and by webpmux), two animations blend each on its own clock,
// a still OUT of an animation is still one picture, and a batch does the
// same for each base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animationChecks.h"
#include "childProcess.h"
#include "pictureFiles.h"
#include "tempFolder.h"
#include "toolRun.h"

namespace {

const std::string white = "WWWW/WWWW/WWWW/WWWW";

// A folder with the samples and a still white picture of their size.
struct AnimationFolder : TempFolder {
    AnimationFolder() {
        EXPECT_TRUE(writeFile(path("anim.gif"), gifFileOf(gifSample)));
        EXPECT_TRUE(writeFile(path("anim.webp"), webpFileOf(webpSample)));
        EXPECT_TRUE(writeFile(path("second.webp"), webpFileOf(webpSample)));
        EXPECT_TRUE(writeFile(path("opaque.webp"), webpFileOf(opaqueWebpSample)));
        EXPECT_TRUE(writePictureFile(path("white.png"), 4, 4, [](int, int) { return Rgba{255, 255, 255, 255}; }));
    }
};

ToolRun render(const AnimationFolder& folder, std::vector<std::string> args) {
    const std::vector<std::string> blend = {"--mode", "Multiply", "--keep-alpha"};
    args.insert(args.begin(), blend.begin(), blend.end());
    return runTool(args, folder.root);
}

TEST(AnimationRender, EachFrameIsTheExpectedComposition) {
    AnimationFolder folder;
    const AnimationSample twoClocks = multipliedFrames(&gifSample, &opaqueWebpSample, "");
    struct Case {
        const char* base;
        const char* blend;
        const AnimationSample& expected;
    } cases[] = {{"anim.gif", "white.png", gifSample},
                 {"anim.webp", "white.png", webpSample},
                 {"anim.gif", "opaque.webp", twoClocks}};
    for (const Case& c : cases) {
        for (size_t n = 0; n < c.expected.frames.size(); ++n) {
            const ToolRun run = render(folder, {"--frame", std::to_string(n), c.base, c.blend, "out.png"});
            ASSERT_EQ(run.status, 0) << c.base << " " << c.blend << " " << n << ": " << describe(run);
            EXPECT_EQ(lettersOfFile(folder.path("out.png")), c.expected.frames[n]) << c.base << " " << c.blend << " frame " << n;
        }
        const std::string past = std::to_string(c.expected.frames.size());
        const ToolRun run = render(folder, {"--frame", past, c.base, c.blend, "past.png"});
        EXPECT_EQ(run.status, 1) << describe(run);
        EXPECT_EQ(run.err, "quorvane-render: --frame " + past + ": the blend has " + past + " frames, 0 to " +
                               std::to_string(c.expected.frames.size() - 1) + "\n");
    }
    EXPECT_GT(twoClocks.frames.size(), 10u);  // the clocks meet again after 1.8 s, not after either's play
}

TEST(AnimationRender, AWebpOutputIsTheBlendedAnimationWithItsDelaysAndLoops) {
    AnimationFolder folder;
    const AnimationSample twoClocks = multipliedFrames(&gifSample, &opaqueWebpSample, "");
    const AnimationSample blendOnly = multipliedFrames(nullptr, &opaqueWebpSample, white);
    struct Case {
        const char* base;
        const char* blend;
        const AnimationSample& expected;
    } cases[] = {{"anim.gif", "white.png", gifSample},
                 {"anim.webp", "white.png", webpSample},
                 {"white.png", "opaque.webp", blendOnly},
                 {"anim.gif", "opaque.webp", twoClocks}};
    for (const Case& c : cases) {
        const ToolRun run = render(folder, {"--lossless", c.base, c.blend, "out.webp"});
        ASSERT_EQ(run.status, 0) << describe(run);
        const AnimationSample expected = mergedFrames(c.expected);
        const DecodedWebp written = decodeWebpFile(folder.path("out.webp"));
        ASSERT_TRUE(written.ok) << c.base << " " << c.blend;
        EXPECT_EQ(written.frames, expected.frames) << c.base << " " << c.blend;
        EXPECT_EQ(written.delaysMs, expected.delaysMs) << c.base << " " << c.blend;
        EXPECT_EQ(written.loops, expected.loops) << c.base << " " << c.blend;
        const ProcessOutput info = runCaptured({"webpmux", "-info", folder.path("out.webp")});
        EXPECT_NE(info.out.find("Number of frames: " + std::to_string(expected.frames.size())), std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find("Loop Count : " + std::to_string(expected.loops)), std::string::npos) << info.out;
    }
    // --frame N with a .webp OUT writes that frame alone, as a still.
    const ToolRun one = render(folder, {"--lossless", "--frame", "2", "anim.gif", "white.png", "one.webp"});
    ASSERT_EQ(one.status, 0) << describe(one);
    EXPECT_EQ(lettersOfFile(folder.path("one.webp")), gifSample.frames[2]);
    EXPECT_EQ(runCaptured({"webpmux", "-info", folder.path("one.webp")}).out.find("animation"), std::string::npos);
}

TEST(AnimationRender, AStillOutputOfAnAnimationIsOnePictureAndABatchRendersEachBase) {
    AnimationFolder folder;
    const ToolRun still = render(folder, {"anim.gif", "white.png", "still.png"});
    ASSERT_EQ(still.status, 0) << describe(still);
    EXPECT_EQ(readPictureFile(folder.path("still.png")).width, 4);
    const ToolRun batch = render(folder, {"--lossless", "--format", "webp", "--blend", "opaque.webp", "--out-dir", "out",
                                          "anim.gif", "second.webp", "white.png"});
    ASSERT_EQ(batch.status, 0) << describe(batch);
    const std::pair<const char*, AnimationSample> outputs[] = {
        {"out/anim.webp", multipliedFrames(&gifSample, &opaqueWebpSample, "")},
        {"out/second.webp", multipliedFrames(&webpSample, &opaqueWebpSample, "")},
        {"out/white.webp", multipliedFrames(nullptr, &opaqueWebpSample, white)}};
    for (const auto& [name, unmerged] : outputs) {
        const AnimationSample expected = mergedFrames(unmerged);
        const DecodedWebp written = decodeWebpFile(folder.path(name));
        EXPECT_EQ(written.frames, expected.frames) << name;
        EXPECT_EQ(written.delaysMs, expected.delaysMs) << name;
    }
    EXPECT_NE(batch.err.find("3 written"), std::string::npos) << batch.err;
    const ToolRun frames = render(folder, {"--frame", "1", "--blend", "white.png", "--out-dir", "frames", "anim.gif"});
    ASSERT_EQ(frames.status, 0) << describe(frames);
    EXPECT_EQ(lettersOfFile(folder.path("frames/anim.png")), gifSample.frames[1]);
}

}  // namespace
