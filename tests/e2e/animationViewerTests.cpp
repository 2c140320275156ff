// Animated pictures in the real viewer, driven with X input: both play each
// at its pace (frames come with no input), p pauses (no frame at rest), and
// after N steps with . from the first frame the window shows exactly what
// quorvane-render --frame N writes; , steps back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "animationChecks.h"
#include "toolRun.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

constexpr int grow = 16, side = 4 * grow;
constexpr int multiplyMode = 3;

std::string multiplySettings() {
    std::string xml;
    const std::pair<const char*, float> values[] = {
        {"SHADER_CONTRAST", 1}, {"SHADER_BRIGHTNESS", 0}, {"SHADER_BLENDMIX", 1}, {"SHADER_BLENDMODE", multiplyMode}};
    for (const auto& [name, value] : values) {
        char text[160];
        std::snprintf(text, sizeof text, "<%s>\n    <val_0>%f</val_0>\n</%s>\n", name, double(value), name);
        xml += text;
    }
    return xml;
}

// The blend's frame among the renderer's numbers, from the frame log's
// note "frames BASE BLEND BLENDFRAME"; -1 when there is none.
int timelineFrame(const ViewerSession& viewer) {
    std::istringstream note(viewer.frameNote());
    std::string word;
    int base = -1, blend = -1, frame = -1;
    note >> word >> base >> blend >> frame;
    return word == "frames" ? frame : -1;
}

// The screenshot's picture area against the renderer's picture.
int differing(const RgbaPicture& tool, const Screenshot& shot) {
    int count = 0;
    for (int y = 0; y < tool.height; ++y)
        for (int x = 0; x < tool.width; ++x) count += tool.at(x, y) == shot.at(baseX + x, baseY + y) ? 0 : 1;
    return count;
}

class AnimationViewer : public ViewerTest {
protected:
    std::string base = workDir + "/data/images/a.gif", blend = workDir + "/data/images/b.webp";

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyData(false));
        ASSERT_TRUE(writeFile(base, gifAnimation(side, side, grown(gifSample.stored, grow), gifSample.loops)));
        ASSERT_TRUE(writeFile(blend, webpAnimation(side, side, grown(opaqueWebpSample.stored, grow), 0)));
        ASSERT_TRUE(writeFile(workDir + "/data/controlPanelSettings.xml", multiplySettings()));
    }
};

TEST_F(AnimationViewer, AfterNStepsTheWindowShowsTheRenderersFrameN) {
    const int steps[] = {1, 4, 9};
    std::vector<RgbaPicture> rendered;
    for (int n : steps) {
        const std::string out = workDir + "/frame" + std::to_string(n) + ".png";
        const ToolRun run = runTool({"--mode", "Multiply", "--frame", std::to_string(n), base, blend, out}, workDir);
        ASSERT_EQ(run.status, 0) << describe(run);
        rendered.push_back(readPictureFile(out));
        ASSERT_EQ(rendered.back().width, side);
    }

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    // Playing: frames come with no input.
    ASSERT_TRUE(settle());
    const long long playing = framesShown();
    pauseMs(1000);
    EXPECT_GE(framesShown() - playing, 3);

    key("p");
    ASSERT_TRUE(settle());
    const long long paused = framesShown();
    pauseMs(500);
    EXPECT_EQ(framesShown(), paused) << "a paused animation draws nothing at rest";
    // Back to the first frame, whichever it paused at.
    for (int frame = timelineFrame(*this); frame > 0; --frame) {
        key("comma");
        ASSERT_TRUE(settle());
    }
    ASSERT_EQ(timelineFrame(*this), 0);
    int stepped = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        for (; stepped < steps[i]; ++stepped) {
            key("period");
            ASSERT_TRUE(settle());
        }
        EXPECT_EQ(timelineFrame(*this), steps[i]);
        const RgbaPicture& tool = rendered[i];
        grab("step" + std::to_string(steps[i]), [&] { return differing(tool, shot) == 0; });
        EXPECT_EQ(differing(tool, shot), 0) << "after " << steps[i] << " steps";
    }
    key("comma");
    ASSERT_TRUE(settle());
    EXPECT_EQ(timelineFrame(*this), steps[std::size(steps) - 1] - 1);
}

// e exports the blended animation as an animated WebP, Shift+e the frame
// shown as a PNG; each prints the command line that makes it again.
TEST_F(AnimationViewer, ExportsTheAnimationOrTheFrameShown) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    key("e");
    const std::vector<std::string> animation = linesFrom("Exported ", 3);
    ASSERT_EQ(animation.size(), 3u);
    const std::string webp = workDir + "/data/exports/a-Multiply.webp";
    EXPECT_EQ(animation[0], "Exported " + webp);
    const DecodedWebp written = decodeWebpFile(webp);
    ASSERT_TRUE(written.ok);
    const AnimationSample expected = mergedFrames(multipliedFrames(&gifSample, &opaqueWebpSample, ""));
    EXPECT_EQ(written.delaysMs, expected.delaysMs);
    EXPECT_EQ(written.loops, 0);
    EXPECT_EQ(animation[2].find("--frame"), std::string::npos) << animation[2];

    key("p");
    ASSERT_TRUE(settle());
    const int frame = timelineFrame(*this);
    key("E");
    const std::vector<std::string> still = linesFrom("Exported ", 3, 1);
    ASSERT_EQ(still.size(), 3u);
    const std::string png = workDir + "/data/exports/a-Multiply-frame" + std::to_string(frame) + ".png";
    EXPECT_EQ(still[0], "Exported " + png);
    EXPECT_NE(still[2].find("--frame " + std::to_string(frame) + " "), std::string::npos) << still[2];
    const RgbaPicture exported = readPictureFile(png);
    ASSERT_EQ(exported.width, side);
    grab("exported", [&] { return differing(exported, shot) == 0; });
    EXPECT_EQ(differing(exported, shot), 0);
}

}  // namespace
