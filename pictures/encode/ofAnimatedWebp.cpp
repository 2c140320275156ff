// An animated WebP from whole frames.
#include "ofAnimatedWebp.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <vector>

#include "ofAtomicFile.h"

struct ofAnimatedWebp::state {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config;
    int width = 0, height = 0;
    int timestampMs = 0;
};

ofAnimatedWebp::ofAnimatedWebp(int width, int height, int loopCount, const ofImageSaveOptions& options)
    : s(new state) {
    s->width = width;
    s->height = height;
    WebPAnimEncoderOptions animation;
    if (!WebPAnimEncoderOptionsInit(&animation) || !WebPConfigInit(&s->config)) return;
    animation.anim_params.loop_count = loopCount;
    animation.anim_params.bgcolor = 0;
    s->config.lossless = options.lossless ? 1 : 0;
    s->config.quality = options.lossless ? 75.0f : float(options.quality);
    // Lossless keeps even the colour under clear pixels, as a still does.
    s->config.exact = options.lossless ? 1 : 0;
    s->encoder = WebPAnimEncoderNew(width, height, &animation);
}

ofAnimatedWebp::~ofAnimatedWebp() {
    if (s->encoder) WebPAnimEncoderDelete(s->encoder);
}

bool ofAnimatedWebp::add(const ofPixelRows& rows, int delayMs, std::string& error) {
    if (!s->encoder || rows.width != s->width || rows.height != s->height || (rows.channels != 3 && rows.channels != 4)) {
        error = "the frame cannot be encoded";
        return false;
    }
    // The rows top down, as the importers walk them.
    const size_t rowBytes = size_t(rows.width) * size_t(rows.channels);
    std::vector<uint8_t> packed(rowBytes * size_t(rows.height));
    for (int y = 0; y < rows.height; ++y)
        std::copy(rows.top + rows.stride * y, rows.top + rows.stride * y + long(rowBytes), packed.begin() + long(rowBytes) * y);
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return false;
    picture.use_argb = 1;
    picture.width = rows.width;
    picture.height = rows.height;
    const int stride = int(rowBytes);
    int imported = 0;
    if (rows.channels == 4)
        imported = rows.blueFirst ? WebPPictureImportBGRA(&picture, packed.data(), stride)
                                  : WebPPictureImportRGBA(&picture, packed.data(), stride);
    else
        imported = rows.blueFirst ? WebPPictureImportBGR(&picture, packed.data(), stride)
                                  : WebPPictureImportRGB(&picture, packed.data(), stride);
    const bool added = imported && WebPAnimEncoderAdd(s->encoder, &picture, s->timestampMs, &s->config);
    WebPPictureFree(&picture);
    if (!added) {
        error = "the frame cannot be encoded";
        return false;
    }
    s->timestampMs += delayMs;
    return true;
}

bool ofAnimatedWebp::write(const std::string& path, std::string& error) {
    WebPData assembled;
    WebPDataInit(&assembled);
    if (!s->encoder || !WebPAnimEncoderAdd(s->encoder, nullptr, s->timestampMs, nullptr) ||
        !WebPAnimEncoderAssemble(s->encoder, &assembled)) {
        error = "the animation cannot be encoded";
        return false;
    }
    const bool written = ofWriteFileAtomically(
        path, [&](int fd, std::string& why) { return ofWriteAll(fd, assembled.bytes, assembled.size, why); }, error);
    WebPDataClear(&assembled);
    return written;
}
