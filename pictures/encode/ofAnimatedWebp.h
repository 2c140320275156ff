// Writing an animated WebP, frame by frame, with libwebp's animation
// encoder: each frame whole (the encoder finds what changed), its delay in
// ms and the loop count kept, lossy at a quality or lossless as
// ofImageSaveOptions says. The file is replaced as every picture is, whole
// or not at all (ofWriteFileAtomically).
#pragma once
#include <memory>
#include <string>

#include "ofImageSave.h"
#include "ofPixelRows.h"

class ofAnimatedWebp {
public:
    /// An animation of `width` x `height` frames playing `loopCount` times
    /// (0 for ever), encoded as `options` say (quality, lossless).
    ofAnimatedWebp(int width, int height, int loopCount, const ofImageSaveOptions& options);
    ~ofAnimatedWebp();
    ofAnimatedWebp(const ofAnimatedWebp&) = delete;
    ofAnimatedWebp& operator=(const ofAnimatedWebp&) = delete;

    /// The next frame (3 or 4 channels, of the animation's size, in any
    /// layout), shown `delayMs`; false, with why in `error`, when it cannot
    /// be encoded.
    bool add(const ofPixelRows& rows, int delayMs, std::string& error);
    /// Writes the file at `path` once every frame is added; false, with why
    /// in `error` and nothing left behind, when it cannot be written.
    bool write(const std::string& path, std::string& error);

private:
    struct state;
    std::unique_ptr<state> s;
};
