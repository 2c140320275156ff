// Blending animated inputs frame by frame, and writing one frame or them all.
#include "renderAnimation.h"

#include "blendTimeline.h"
#include "ofAnimatedWebp.h"
#include "ofImage.h"
#include "ofImageSave.h"
#include "shaderProgram.h"

namespace {

// Both pictures showing their frames of `frame` (each uploaded only when it
// changed since `shown`).
std::string showFrames(const blendFrame& frame, ofImage& base, ofImage& blend, const ofAnimation* baseFrames,
                       const ofAnimation* blendFrames, blendFrame* shown) {
    if (baseFrames && (!shown || shown->baseFrame != frame.baseFrame)) {
        const ofPictureResult uploaded = base.showFrame(baseFrames->frame(frame.baseFrame));
        if (!uploaded) return uploaded.text();
    }
    if (blendFrames && (!shown || shown->blendFrame != frame.blendFrame)) {
        const ofPictureResult uploaded = blend.showFrame(blendFrames->frame(frame.blendFrame));
        if (!uploaded) return uploaded.text();
    }
    if (shown) *shown = frame;
    return "";
}

std::string frameCountWords(size_t count) {
    return count == 1 ? "has one frame, 0" : "has " + std::to_string(count) + " frames, 0 to " + std::to_string(count - 1);
}

}  // namespace

bool animationWanted(const renderOptions& o) {
    return o.frame >= 0 || (o.save.type == ofImageFileType::webp && !o.gallery);
}

std::string renderAnimation(const renderOptions& o, shaderProgram& shader, ofImage& base, ofImage& blend,
                            const ofAnimation* baseFrames, const ofAnimation* blendFrames, const namedFile& out) {
    std::vector<blendFrame> frames = blendTimeline(baseFrames, blendFrames);
    if (frames.empty()) frames.push_back(blendFrame());  // two stills: frame 0 alone
    std::string error;
    renderedPicture picture;
    if (o.frame >= 0) {
        if (size_t(o.frame) >= frames.size())
            return "--frame " + std::to_string(o.frame) + ": the blend " + frameCountWords(frames.size());
        error = showFrames(frames[size_t(o.frame)], base, blend, baseFrames, blendFrames, nullptr);
        if (!error.empty()) return "cannot be drawn: " + error;
        if (!renderRequested(o, shader, base, blend, picture, error)) return "cannot be drawn: " + error;
        if (!ofSaveImage(out.path, picture.rows(), o.save, error)) return "cannot write " + out.shown + ": " + error;
        return "";
    }
    ofAnimatedWebp animation(int(base.getWidth()), int(base.getHeight()), blendLoopCount(baseFrames, blendFrames),
                             o.save);
    blendFrame shown;
    for (size_t i = 0; i < frames.size(); ++i) {
        error = showFrames(frames[i], base, blend, baseFrames, blendFrames, i == 0 ? nullptr : &shown);
        if (i == 0) shown = frames[0];
        if (!error.empty()) return "cannot be drawn: " + error;
        if (!renderRequested(o, shader, base, blend, picture, error)) return "cannot be drawn: " + error;
        if (!animation.add(picture.rows(), frames[i].delayMs, error)) return "cannot write " + out.shown + ": " + error;
    }
    if (!animation.write(out.path, error)) return "cannot write " + out.shown + ": " + error;
    return "";
}
