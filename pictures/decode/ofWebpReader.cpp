// WebP, still pictures, decoded by libwebp itself with its threads off.
//
// FreeImage's reader lets libwebp start a thread for the filtering of a
// lossy picture 512 pixels wide or more, which the decoder process may not
// start (its filter allows no new task); called directly, libwebp decodes on
// the calling thread. An animation is left to FreeImage's reader, which
// gives its first frame.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <new>
#include <vector>

#include "ofBitmapOwner.h"
#include "ofPictureReaders.h"

namespace {

// The picture's features from the start of the file (its RIFF header and
// first chunks).
bool readFeatures(const ofReaderInput& source, WebPBitstreamFeatures& features) {
    unsigned char start[64];
    const size_t count = source.size < sizeof start ? size_t(source.size) : sizeof start;
    if (count < 12 || !source.readAt(0, start, count)) return false;
    if (std::memcmp(start, "RIFF", 4) != 0 || std::memcmp(start + 8, "WEBP", 4) != 0) return false;
    return WebPGetFeatures(start, count, &features) == VP8_STATUS_OK && features.width > 0 && features.height > 0;
}

bool takesWebp(const ofReaderInput& source) {
    WebPBitstreamFeatures features;
    return readFeatures(source, features) && !features.has_animation;
}

bool readWebpHeader(const ofReaderInput& source, ofPictureHeader& out) {
    WebPBitstreamFeatures features;
    if (!readFeatures(source, features) || features.has_animation) return false;
    const uint64_t w = uint64_t(features.width), h = uint64_t(features.height);
    out.width = features.width;
    out.height = features.height;
    out.channels = features.has_alpha ? 4 : 3;
    // The whole file is read into memory: libwebp decodes from a buffer.
    out.loadBytes = source.size + ofBitmapBytes(w, h, features.has_alpha ? 32 : 24) + ofTextureBytes(w, h, out.channels);
    return true;
}

// The colour profile of an extended file (its ICCP chunk), kept with the
// bitmap as FreeImage's readers keep theirs.
void attachProfile(const std::vector<unsigned char>& file, FIBITMAP* bitmap) {
    const WebPData data = {file.data(), file.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (!demuxer) return;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demuxer, "ICCP", 1, &chunk)) {
        if (chunk.chunk.size > 0)
            FreeImage_CreateICCProfile(bitmap, const_cast<uint8_t*>(chunk.chunk.bytes), long(chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demuxer);
}

FIBITMAP* decodeWebp(const ofReaderInput& source) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return nullptr;
    std::vector<unsigned char> file;
    try {
        file.resize(size_t(source.size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!source.readAt(0, file.data(), file.size())) return nullptr;
    if (WebPGetFeatures(file.data(), file.size(), &config.input) != VP8_STATUS_OK || config.input.has_animation)
        return nullptr;
    const bool alpha = config.input.has_alpha != 0;
    const int w = config.input.width, h = config.input.height;
    ofBitmapPtr bitmap(FreeImage_Allocate(w, h, alpha ? 32 : 24));
    if (!bitmap) return nullptr;
    // libwebp writes rows top down into the bitmap's memory; FreeImage keeps
    // them bottom up, so they are flipped once decoded.
    config.options.use_threads = 0;
    config.output.colorspace = FI_RGBA_RED == 2 ? (alpha ? MODE_BGRA : MODE_BGR) : (alpha ? MODE_RGBA : MODE_RGB);
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = FreeImage_GetBits(bitmap.get());
    config.output.u.RGBA.stride = int(FreeImage_GetPitch(bitmap.get()));
    config.output.u.RGBA.size = size_t(FreeImage_GetPitch(bitmap.get())) * size_t(h);
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK || !FreeImage_FlipVertical(bitmap.get())) return nullptr;
    attachProfile(file, bitmap.get());
    return bitmap.release();
}

}  // namespace

const ofPictureReader ofWebpReader = {"WebP, still", FIF_WEBP, takesWebp, readWebpHeader, decodeWebp};
