// An animated WebP's frames, composed by libwebp's animation decoder (each
// frame blended onto the canvas or not, and disposed of to transparent or
// left, as the file says; the canvas starts transparent, as browsers show
// it), on the calling thread. A frame's time is its duration as browsers
// take it (10 ms or less plays as 100 ms).
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ofAnimationDecode.h"
#include "ofPictureBudget.h"

namespace {

// The whole file: libwebp reads from memory.
bool readWhole(const ofReaderInput& in, std::vector<uint8_t>& file) {
    try {
        file.resize(size_t(in.size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return in.readAt(0, file.data(), file.size());
}

struct demuxDeleter {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};
struct animDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

}  // namespace

bool ofReadWebpAnimationHeader(const ofReaderInput& in, ofAnimationHeader& out) {
    unsigned char start[64];
    const size_t count = in.size < sizeof start ? size_t(in.size) : sizeof start;
    WebPBitstreamFeatures features;
    if (count < 12 || !in.readAt(0, start, count) || WebPGetFeatures(start, count, &features) != VP8_STATUS_OK ||
        !features.has_animation || features.width <= 0 || features.height <= 0)
        return false;
    out.kind = ofAnimationKind::webp;
    out.width = features.width;
    out.height = features.height;
    const uint64_t w = uint64_t(out.width), h = uint64_t(out.height);
    // A file larger than any budget is not read to count its frames: its
    // size alone refuses it.
    if (in.size > ofMaxDecodedBytes) {
        out.frameCount = 2;
        out.loadBytes = in.size;
        return true;
    }
    std::vector<uint8_t> file;
    if (!readWhole(in, file)) return false;
    const WebPData data = {file.data(), file.size()};
    std::unique_ptr<WebPDemuxer, demuxDeleter> demuxer(WebPDemux(&data));
    if (!demuxer) return false;
    const uint32_t frames = WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT);
    if (frames < 2 || WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH) != w ||
        WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT) != h)
        return false;
    out.frameCount = int(frames > 1000000 ? 1000000 : frames);
    out.loopCount = int(WebPDemuxGetI(demuxer.get(), WEBP_FF_LOOP_COUNT));
    // The file, the frames, the texture, and libwebp's canvas and the copy
    // of it it keeps for disposal.
    out.loadBytes = in.size + ofFramesBytes(w, h, uint64_t(out.frameCount)) + ofTextureBytes(w, h, 4) + 2 * w * h * 4;
    return true;
}

ofPictureResult ofDecodeWebpFrames(const ofReaderInput& in, const ofAnimationHeader& header, unsigned char* frames,
                                   uint32_t* delaysMs) {
    const ofPictureResult damaged = ofPictureResult::damaged("a frame of the animation cannot be decoded");
    std::vector<uint8_t> file;
    if (!readWhole(in, file)) return ofPictureResult::damaged("the file cannot be read again");
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return damaged;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;  // the decoder process starts no thread
    const WebPData data = {file.data(), file.size()};
    std::unique_ptr<WebPAnimDecoder, animDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) return damaged;
    if (int(info.canvas_width) != header.width || int(info.canvas_height) != header.height ||
        int(info.frame_count) != header.frameCount)
        return damaged;
    const size_t frameBytes = size_t(header.width) * size_t(header.height) * 4;
    int before = 0;
    for (int frame = 0; frame < header.frameCount; ++frame) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderHasMoreFrames(decoder.get()) || !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
            return damaged;
        std::memcpy(frames + frameBytes * size_t(frame), canvas, frameBytes);
        delaysMs[frame] = uint32_t(ofShownDelayMs(timestamp - before));
        before = timestamp;
    }
    return {};
}
