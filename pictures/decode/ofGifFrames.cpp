// An animated GIF's frames as browsers compose them, decoded by giflib. A
// GIF is played when it has a loop extension (NETSCAPE2.0 or ANIMEXTS1.0)
// and two image blocks or more; each image block is one frame. Frame after
// frame is composed on the logical screen, transparent at first (the
// background colour is not painted, as browsers do not): the block draws
// its pixels but its transparent index, with its own palette where it has
// one; before the next frame the block is disposed of as its graphic
// control block says: left, cleared to transparent ("to background"), or
// put back as it was before the block drew ("to previous"). A block's delay
// in hundredths is its frame's time (0 or 1 plays as 100 ms).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ofAnimationDecode.h"
#include "ofPictureBudget.h"

namespace {

struct gifReading {
    const ofFrameInput* source = nullptr;
    uint64_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* buffer, int count) {
    gifReading& in = *static_cast<gifReading*>(gif->UserData);
    const uint64_t left = in.source->size > in.at ? in.source->size - in.at : 0;
    const size_t got = size_t(std::min<uint64_t>(left, uint64_t(count > 0 ? count : 0)));
    if (got > 0 && !in.source->readAt(in.at, buffer, got)) return 0;
    in.at += got;
    return int(got);
}

struct gifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};
using gifPtr = std::unique_ptr<GifFileType, gifCloser>;

gifPtr openGif(const ofFrameInput& source, gifReading& in) {
    in.source = &source;
    int error = 0;
    return gifPtr(DGifOpen(&in, readGif, &error));
}

bool isLoopName(const GifByteType* block) {
    return block && block[0] == 11 &&
           (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
}

// One extension: a graphic control block's values go to `control`, a loop
// extension's count to `loops` (and `looping` set).
bool readExtension(GifFileType* gif, GraphicsControlBlock& control, bool& looping, int& loops) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) DGifExtensionToGCB(block[0], block + 1, &control);
    const bool loopBlock = code == APPLICATION_EXT_FUNC_CODE && isLoopName(block);
    if (loopBlock) looping = true;
    while (block) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
        if (loopBlock && block && block[0] >= 3 && block[1] == 1) loops = int(block[2]) | int(block[3]) << 8;
    }
    return true;
}

bool skipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
    return true;
}

const GraphicsControlBlock noControl = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};

// A frame being composed: RGBA rows top down, red first.
struct canvas {
    unsigned char* pixels;
    uint32_t width, height;
    unsigned char* at(uint32_t x, uint32_t y) const { return pixels + (size_t(y) * width + x) * 4; }
};

struct rect {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;  ///< clipped to the screen
};

rect clipped(const GifImageDesc& image, const canvas& c) {
    rect r;
    r.left = std::min(uint32_t(image.Left), c.width);
    r.top = std::min(uint32_t(image.Top), c.height);
    r.right = std::min(uint32_t(image.Left) + uint32_t(image.Width), c.width);
    r.bottom = std::min(uint32_t(image.Top) + uint32_t(image.Height), c.height);
    return r;
}

void saveRect(const canvas& c, const rect& r, std::vector<unsigned char>& kept) {
    const size_t rowBytes = size_t(r.right - r.left) * 4;
    kept.resize(rowBytes * (r.bottom - r.top));
    if (kept.empty()) return;  // a block wholly off the screen
    for (uint32_t y = r.top; y < r.bottom; ++y) std::memcpy(&kept[rowBytes * (y - r.top)], c.at(r.left, y), rowBytes);
}

void restoreRect(const canvas& c, const rect& r, const std::vector<unsigned char>& kept) {
    const size_t rowBytes = size_t(r.right - r.left) * 4;
    if (rowBytes == 0 || kept.size() < rowBytes * (r.bottom - r.top)) return;
    for (uint32_t y = r.top; y < r.bottom; ++y) std::memcpy(c.at(r.left, y), &kept[rowBytes * (y - r.top)], rowBytes);
}

void clearRect(const canvas& c, const rect& r) {
    for (uint32_t y = r.top; y < r.bottom; ++y) std::memset(c.at(r.left, y), 0, size_t(r.right - r.left) * 4);
}

// The block's rows (interlaced ones in their four passes) onto the canvas:
// its transparent index draws nothing, an index past its palette black.
bool drawBlock(GifFileType* gif, const canvas& c, int transparent) {
    const GifImageDesc& image = gif->Image;
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    const uint32_t w = uint32_t(image.Width), h = uint32_t(image.Height);
    const uint32_t left = uint32_t(image.Left), top = uint32_t(image.Top);
    std::vector<GifPixelType> row(w);
    static const uint32_t firstRows[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    const int passes = image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t r = image.Interlace ? firstRows[pass] : 0; r < h; r += image.Interlace ? steps[pass] : 1) {
            if (DGifGetLine(gif, row.data(), int(w)) != GIF_OK) return false;
            const uint32_t y = top + r;
            if (y >= c.height) continue;
            for (uint32_t x = 0; x < w && left + x < c.width; ++x) {
                const int index = row[x];
                if (index == transparent) continue;
                unsigned char* p = c.at(left + x, y);
                const bool inMap = map && index < map->ColorCount;
                p[0] = inMap ? map->Colors[index].Red : 0;
                p[1] = inMap ? map->Colors[index].Green : 0;
                p[2] = inMap ? map->Colors[index].Blue : 0;
                p[3] = 255;
            }
        }
    }
    return true;
}

}  // namespace

bool ofReadGifAnimationHeader(const ofFrameInput& source, ofAnimationHeader& out) {
    gifReading in;
    gifPtr gif = openGif(source, in);
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0) return false;
    bool looping = false;
    int loops = 0, blocks = 0;
    GraphicsControlBlock control = noControl;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // A file that ends after a whole block (its trailer missing) plays
        // the blocks it holds.
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!readExtension(gif.get(), control, looping, loops)) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK || !skipImageData(gif.get()))
            return false;
        // giflib keeps every block's description: the count is bounded.
        if (++blocks > 100000) return false;
    }
    if (!looping || blocks < 2) return false;
    out.kind = ofAnimationKind::gif;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.frameCount = blocks;
    out.loopCount = loops;
    const uint64_t w = uint64_t(out.width), h = uint64_t(out.height);
    // The frames, the texture, and a block's pixels kept for "to previous".
    out.loadBytes = ofFramesBytes(w, h, uint64_t(blocks)) + ofTextureBytes(w, h, 4) + w * h * 4;
    return true;
}

ofPictureResult ofDecodeGifFrames(const ofFrameInput& source, const ofAnimationHeader& header, unsigned char* frames,
                                  uint32_t* delaysMs) {
    const ofPictureResult damaged = ofPictureResult::damaged("an image block of the animation cannot be read");
    gifReading in;
    gifPtr gif = openGif(source, in);
    if (!gif || gif->SWidth != header.width || gif->SHeight != header.height) return damaged;
    const uint32_t w = uint32_t(header.width), h = uint32_t(header.height);
    const size_t frameBytes = size_t(w) * h * 4;
    // Decoding the blocks' pixels is bounded by more than blocks tiling
    // every frame need, so that a small file cannot keep the decoder long.
    const uint64_t mostPixels = 8 * uint64_t(w) * h * uint64_t(header.frameCount) + (uint64_t(1) << 24);
    uint64_t pixels = 0;
    GraphicsControlBlock control = noControl, lastControl = noControl;
    rect lastRect;
    std::vector<unsigned char> beforeLast;
    bool looping = false;
    int loops = 0, frame = 0;
    try {
        while (frame < header.frameCount) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif.get(), &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) return damaged;
            if (type == EXTENSION_RECORD_TYPE) {
                if (!readExtension(gif.get(), control, looping, loops)) return damaged;
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK) return damaged;
            const canvas c = {frames + frameBytes * size_t(frame), w, h};
            // This frame starts as the last one ended, once that is disposed of.
            if (frame == 0) {
                std::memset(c.pixels, 0, frameBytes);
            } else {
                std::memcpy(c.pixels, c.pixels - frameBytes, frameBytes);
                if (lastControl.DisposalMode == DISPOSE_BACKGROUND) clearRect(c, lastRect);
                if (lastControl.DisposalMode == DISPOSE_PREVIOUS) restoreRect(c, lastRect, beforeLast);
            }
            const GifImageDesc& image = gif->Image;
            const rect r = clipped(image, c);
            if (control.DisposalMode == DISPOSE_PREVIOUS) saveRect(c, r, beforeLast);
            pixels += uint64_t(image.Width) * uint64_t(image.Height);
            if (pixels > mostPixels) return damaged;
            const bool drawn = image.Width == 0 || image.Height == 0 ? skipImageData(gif.get())
                                                                      : drawBlock(gif.get(), c, control.TransparentColor);
            if (!drawn) return damaged;
            delaysMs[frame] = uint32_t(ofShownDelayMs(control.DelayTime * 10));
            lastControl = control;
            lastRect = r;
            control = noControl;
            ++frame;
        }
    } catch (const std::bad_alloc&) {
        return {ofRefusalKind::outOfMemory, "the decoder ran out of memory for a frame"};
    }
    return {};
}
