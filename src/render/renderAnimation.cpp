// Blending animated inputs frame by frame, and writing one frame or them all.
#include "renderAnimation.h"

#include <memory>
#include <vector>

#include "blendPass.h"
#include "blendRender.h"
#include "blendTimeline.h"
#include "ofAnimatedWebp.h"
#include "ofAppHeadless.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "shaderProgram.h"

namespace {

// The viewer's window background, under a clear base.
constexpr int backgroundGrey = 127;

std::string frameCountWords(size_t count) {
    return count == 1 ? "has one frame, 0" : "has " + std::to_string(count) + " frames, 0 to " + std::to_string(count - 1);
}

std::string outcomeWords(renderOutcome outcome, const std::string& why, const namedFile& out) {
    if (outcome == renderOutcome::written) return "";
    if (outcome == renderOutcome::drawFailed) return "cannot be drawn: " + why;
    return "cannot write " + out.shown + ": " + why;
}

// Frame `n` alone, written as a still picture is.
std::string writeOneFrame(const renderOptions& o, shaderProgram& shader, const animatedInput& base,
                          const animatedInput& blend, const blendFrame& frame, const namedFile& out) {
    const ofPixelRows baseRows = base.rows(frame.baseFrame), blendRows = blend.rows(frame.blendFrame);
    std::string why;
    if (o.gallery) {
        ofImage baseImage, blendImage;
        ofPictureResult loaded = baseImage.loadRows(baseRows);
        if (loaded) loaded = blendImage.loadRows(blendRows);
        if (!loaded) return loaded.text();
        return outcomeWords(writeGallery(o, shader, baseImage, blendImage, out.path, why), why, out);
    }
    wholeInput baseInput(baseRows), blendInput(blendRows);
    return outcomeWords(
        writeBlend(o, shader, baseInput, baseRows.width, baseRows.height, blendInput, bandLayout(), out.path, why), why,
        out);
}

// Every frame drawn whole and handed to the animated WebP's encoder.
std::string writeAnimation(const renderOptions& o, shaderProgram& shader, const animatedInput& base,
                           const animatedInput& blend, const std::vector<blendFrame>& frames, const namedFile& out) {
    ofImage baseImage, blendImage;
    const int width = base.rows(0).width, height = base.rows(0).height;
    ofAnimatedWebp animation(width, height, blendLoopCount(base.frames, blend.frames), o.save);
    std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 4);
    std::string why;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Each picture uploaded when its frame changed.
        ofPictureResult shown;
        if (i == 0 || (base.frames && frames[i].baseFrame != frames[i - 1].baseFrame))
            shown = baseImage.showFrame(base.rows(frames[i].baseFrame));
        if (shown && (i == 0 || (blend.frames && frames[i].blendFrame != frames[i - 1].blendFrame)))
            shown = blendImage.showFrame(blend.rows(frames[i].blendFrame));
        if (!shown) return shown.text();
        ofBackground(backgroundGrey, backgroundGrey, backgroundGrey);
        if (!ofBeginHeadlessBand(width, height, why)) return "cannot be drawn: " + why;
        drawBlendPass(shader, baseImage, blendImage, o.params, 0, 0);
        ofReadHeadlessBand(buffer.data(), width);
        // Without the shader's alpha the frame is what the window shows.
        if (!o.keepAlpha)
            for (size_t at = 3; at < buffer.size(); at += 4) buffer[at] = 255;
        ofPixelRows rows;
        rows.top = buffer.data() + size_t(height - 1) * size_t(width) * 4;  // read bottom row first
        rows.stride = -long(width) * 4;
        rows.width = width;
        rows.height = height;
        rows.channels = 4;
        if (!animation.add(rows, frames[i].delayMs, why)) return "cannot write " + out.shown + ": " + why;
    }
    if (!animation.write(out.path, why)) return "cannot write " + out.shown + ": " + why;
    return "";
}

}  // namespace

bool animationWanted(const renderOptions& o) {
    return o.frame >= 0 || (o.save.type == ofImageFileType::webp && !o.gallery);
}

std::string renderAnimation(const renderOptions& o, shaderProgram& shader, const animatedInput& base,
                            const animatedInput& blend, const namedFile& out) {
    std::vector<blendFrame> frames = blendTimeline(base.frames, blend.frames);
    if (frames.empty()) frames.push_back(blendFrame());  // two stills: frame 0 alone
    if (o.frame < 0) return writeAnimation(o, shader, base, blend, frames, out);
    if (size_t(o.frame) >= frames.size())
        return "--frame " + std::to_string(o.frame) + ": the blend " + frameCountWords(frames.size());
    return writeOneFrame(o, shader, base, blend, frames[size_t(o.frame)], out);
}
