// An animated GIF's frames as browsers compose them, its blocks and LZW
// codes read by our own GIF reader (ofGifBlocks.h). A GIF is played when it
// has a loop extension (NETSCAPE2.0 or ANIMEXTS1.0) and two image blocks or
// more; each image block is one frame. Frame after frame is composed on the
// logical screen, transparent at first (the background colour is not
// painted, as browsers do not): the block draws its pixels but its
// transparent index, with its own palette where it has one; before the
// next frame the block is disposed of as its graphic control block says:
// left, cleared to transparent ("to background"), or put back as it was
// before the block drew ("to previous"). A block's delay in hundredths is
// its frame's time (0 or 1 plays as 100 ms).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ofAnimationDecode.h"
#include "ofDecoderProtocol.h"
#include "ofGifBlocks.h"
#include "ofPictureBudget.h"

namespace {

// A frame being composed: RGBA rows top down, red first.
struct canvas {
    unsigned char* pixels;
    uint32_t width, height;
    unsigned char* at(uint32_t x, uint32_t y) const { return pixels + (size_t(y) * width + x) * 4; }
};

struct rect {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;  ///< clipped to the screen
};

rect clipped(const ofGifImageHeader& image, const canvas& c) {
    rect r;
    r.left = std::min(image.left, c.width);
    r.top = std::min(image.top, c.height);
    r.right = std::min(image.left + image.width, c.width);
    r.bottom = std::min(image.top + image.height, c.height);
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

// One row of a block onto the canvas: its transparent index draws nothing,
// an index past its palette black.
void drawRow(const canvas& c, const ofGifImageHeader& image, const ofGifColourTable& table, int transparent,
             uint32_t y, const uint16_t* row, uint32_t count) {
    if (y >= c.height) return;
    for (uint32_t x = 0; x < count && image.left + x < c.width; ++x) {
        const unsigned index = row[x];
        if (int(index) == transparent) continue;
        unsigned char* p = c.at(image.left + x, y);
        const bool inTable = index < table.count;
        p[0] = inTable ? table.rgb[index * 3] : 0;
        p[1] = inTable ? table.rgb[index * 3 + 1] : 0;
        p[2] = inTable ? table.rgb[index * 3 + 2] : 0;
        p[3] = 255;
    }
}

// The next block's descriptor, with the extensions before it read into
// `control` (and the loop extension's count); false at the file's end, its
// trailer or anything that is no block.
bool nextBlock(ofGifCursor& in, ofGifControl& control, bool& looping, int& loops, ofGifImageHeader& image,
               bool& damaged) {
    for (unsigned char record = 0; in.byte(record) && record != ofGifTrailerRecord;) {
        if (record == ofGifExtensionRecord) {
            if (!ofGifReadExtension(in, control, looping, &loops)) return !(damaged = true);
            continue;
        }
        if (record != ofGifImageRecord) return false;
        if (!ofGifReadImageHeader(in, image)) return !(damaged = true);
        return true;
    }
    return false;
}

}  // namespace

bool ofReadGifAnimationHeader(const ofReaderInput& source, ofAnimationHeader& out) {
    ofGifCursor in{source};
    ofGifScreenHeader screen;
    if (!ofGifReadScreen(in, screen) || screen.width == 0 || screen.height == 0) return false;
    bool looping = false, damaged = false;
    int loops = 0, blocks = 0;
    ofGifControl control;
    ofGifImageHeader image;
    // A file that ends after a whole block (its trailer missing) plays the
    // blocks it holds.
    while (nextBlock(in, control, looping, loops, image, damaged)) {
        if (!ofGifSkipImageData(in)) return false;
        if (++blocks > ofDecoderProtocol::maxFrames) break;  // refused by its count
        control = ofGifControl();
    }
    if (damaged || !looping || blocks < 2) return false;
    out.kind = ofAnimationKind::gif;
    out.width = int(screen.width);
    out.height = int(screen.height);
    out.frameCount = blocks;
    out.loopCount = loops;
    const uint64_t w = screen.width, h = screen.height;
    // The frames, the texture, and a block's pixels kept for "to previous".
    out.loadBytes = ofFramesBytes(w, h, uint64_t(blocks)) + ofTextureBytes(w, h, 4) + w * h * 4;
    return true;
}

ofPictureResult ofDecodeGifFrames(const ofReaderInput& source, const ofAnimationHeader& header, unsigned char* frames,
                                  uint32_t* delaysMs) {
    ofGifCursor in{source};
    ofGifScreenHeader screen;
    if (!ofGifReadScreen(in, screen) || int(screen.width) != header.width || int(screen.height) != header.height)
        return ofPictureResult::damaged("its screen cannot be read");
    const uint32_t w = screen.width, h = screen.height;
    const size_t frameBytes = size_t(w) * h * 4;
    // Decoding the blocks' pixels is bounded by more than blocks tiling
    // every frame need, so that a small file cannot keep the decoder long.
    const uint64_t mostPixels = 8 * uint64_t(w) * h * uint64_t(header.frameCount) + (uint64_t(1) << 24);
    uint64_t pixels = 0;
    ofGifControl control, lastControl;
    rect lastRect;
    std::vector<unsigned char> beforeLast;
    bool looping = false, damaged = false;
    int loops = 0;
    try {
        for (int frame = 0; frame < header.frameCount; ++frame) {
            ofGifImageHeader image;
            if (!nextBlock(in, control, looping, loops, image, damaged))
                return ofPictureResult::damaged("the file ends early, at byte " + std::to_string(source.size));
            const canvas c = {frames + frameBytes * size_t(frame), w, h};
            // This frame starts as the last one ended, once that is disposed of.
            if (frame == 0) {
                std::memset(c.pixels, 0, frameBytes);
            } else {
                std::memcpy(c.pixels, c.pixels - frameBytes, frameBytes);
                if (lastControl.disposal == 2) clearRect(c, lastRect);
                if (lastControl.disposal == 3) restoreRect(c, lastRect, beforeLast);
            }
            const rect r = clipped(image, c);
            if (control.disposal == 3) saveRect(c, r, beforeLast);
            pixels += uint64_t(image.width) * image.height;
            if (pixels > mostPixels) return ofPictureResult::damaged("its images hold far more pixels than its screen");
            const ofGifColourTable& table = image.local.count ? image.local : screen.global;
            std::string problem;
            if (image.width == 0 || image.height == 0) {
                if (!ofGifSkipImageData(in)) problem = "the file ends early, at byte " + std::to_string(source.size);
            } else {
                problem = ofGifReadRows(in, image, [&](uint32_t row, const uint16_t* indices, uint32_t count) {
                    drawRow(c, image, table, control.transparent, image.top + row, indices, count);
                });
            }
            if (!problem.empty()) return ofPictureResult::damaged(problem);
            delaysMs[frame] = uint32_t(ofShownDelayMs(control.delay * 10));
            lastControl = control;
            lastRect = r;
            control = ofGifControl();
        }
    } catch (const std::bad_alloc&) {
        return {ofRefusalKind::outOfMemory, "the decoder ran out of memory for a frame"};
    }
    return {};
}
