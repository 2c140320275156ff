// GIF, its first frame as browsers and GIF test suites show it. In a file
// without a loop extension (a still picture, perhaps of many blocks), every
// image block up to the first whose graphic control block gives it a delay
// is composed onto the logical screen, in order, each disposed of as its
// control block says before the next (restored to transparent, or to what
// was there before); in an animation (a NETSCAPE2.0 or ANIMEXTS1.0 loop
// extension anywhere in the file) the first image block alone is the first
// frame. An image reaching past the screen is cut at its edge; an image of
// no pixels, or with no data, leaves the screen as it is. Transparent where
// no image drew. No animation.
//
// The blocks and the LZW codes are read here rather than by giflib, which
// takes no minimum code size above 8 (the format's 12-bit codes allow 11,
// and other decoders read such files), refuses an image of no size without
// data, and hides a code that is not yet in the table behind an error that
// reads like a short file. Broken codes refuse the file, saying where they
// broke; data that simply ends before the image's last pixel leaves the rest
// of the image undrawn, as browsers show it.
//
// A file of many blocks of 256 colours each so forms one picture of more
// colours than one palette holds. The screen is charged to the budget from
// the header; the pixels an image's blocks may decode are bounded too, so
// that a small file cannot keep the decoder busy for long.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ofBitmapOwner.h"
#include "ofGifBlocks.h"
#include "ofPictureReaders.h"

namespace {

// The blocks as ofGifBlocks.h reads them.
using colourTable = ofGifColourTable;
using screenHeader = ofGifScreenHeader;
using imageHeader = ofGifImageHeader;
using graphicControl = ofGifControl;
constexpr unsigned char imageRecord = ofGifImageRecord, extensionRecord = ofGifExtensionRecord,
                        trailerRecord = ofGifTrailerRecord;

// Whether the file holds a loop extension, its blocks read as far as they go.
bool hasLoopExtension(const ofReaderInput& source) {
    ofGifCursor in{source};
    screenHeader screen;
    if (!ofGifReadScreen(in, screen)) return false;
    graphicControl control;
    bool loops = false;
    for (unsigned char record = 0; !loops && in.byte(record) && record != trailerRecord;) {
        imageHeader image;
        const bool read = record == extensionRecord ? ofGifReadExtension(in, control, loops)
                          : record == imageRecord   ? ofGifReadImageHeader(in, image) && ofGifSkipImageData(in)
                                                    : false;
        if (!read) break;
    }
    return loops;
}

// The picture's size: the logical screen, or, for a screen of no size, the
// extent of the first image (the one case where the images give the size).
bool readSize(const ofReaderInput& source, uint32_t& width, uint32_t& height) {
    ofGifCursor in{source};
    screenHeader screen;
    if (!ofGifReadScreen(in, screen)) return false;
    width = screen.width;
    height = screen.height;
    if (width > 0 && height > 0) return true;
    graphicControl control;
    bool loops = false;
    for (unsigned char record = 0; in.byte(record);) {
        if (record == extensionRecord && ofGifReadExtension(in, control, loops)) continue;
        imageHeader image;
        if (record != imageRecord || !ofGifReadImageHeader(in, image)) return false;
        width = image.left + image.width;
        height = image.top + image.height;
        return width > 0 && height > 0;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

bool takesGif(const ofReaderInput& source) {
    unsigned char signature[4];
    return source.readAt(0, signature, sizeof signature) && std::memcmp(signature, "GIF8", 4) == 0;
}

// The screen in RGBA, a copy of it for an image to be restored, and the
// texture.
uint64_t screenBytes(uint64_t w, uint64_t h) { return 2 * ofBitmapBytes(w, h, 32) + ofTextureBytes(w, h, 4); }

bool readGifHeader(const ofReaderInput& source, ofPictureHeader& out) {
    uint32_t w = 0, h = 0;
    if (!readSize(source, w, h)) return false;
    out.width = int(w);
    out.height = int(h);
    out.channels = 4;
    out.loadBytes = screenBytes(w, h);
    return true;
}

struct screen {
    FIBITMAP* dib;
    uint32_t width, height;
    BYTE* at(uint32_t x, uint32_t y) const {  // y from the top
        return FreeImage_GetScanLine(dib, int(height - 1 - y)) + size_t(x) * 4;
    }
};

// The screen's pixels of the rectangle, rows top down, clipped to it.
void copyRect(const screen& s, const imageHeader& r, std::vector<BYTE>& out, bool save) {
    const uint32_t right = std::min(s.width, r.left + r.width), bottom = std::min(s.height, r.top + r.height);
    if (r.left >= right || r.top >= bottom) return;
    const size_t rowBytes = size_t(right - r.left) * 4;
    if (save) out.resize(rowBytes * (bottom - r.top));
    for (uint32_t y = r.top; y < bottom; ++y) {
        BYTE* row = s.at(r.left, y);
        BYTE* kept = out.data() + rowBytes * (y - r.top);
        if (save) std::memcpy(kept, row, rowBytes);
        else std::memcpy(row, kept, rowBytes);
    }
}

void clearRect(const screen& s, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
    const uint32_t right = std::min(s.width, left + w), bottom = std::min(s.height, top + h);
    for (uint32_t y = top; y < bottom && left < right; ++y) std::memset(s.at(left, y), 0, size_t(right - left) * 4);
}

// One row of the image onto the screen: its transparent index draws nothing,
// an index past its palette black.
void drawRow(const screen& s, const imageHeader& image, const colourTable& table, int transparent, uint32_t y,
             const uint16_t* row, uint32_t count) {
    if (y >= s.height) return;
    for (uint32_t x = 0; x < count && image.left + x < s.width; ++x) {
        const unsigned index = row[x];
        if (int(index) == transparent) continue;
        BYTE* p = s.at(image.left + x, y);
        const bool inTable = index < table.count;
        p[FI_RGBA_RED] = inTable ? table.rgb[index * 3] : 0;
        p[FI_RGBA_GREEN] = inTable ? table.rgb[index * 3 + 1] : 0;
        p[FI_RGBA_BLUE] = inTable ? table.rgb[index * 3 + 2] : 0;
        p[FI_RGBA_ALPHA] = 255;
    }
}

// Why the last decode on this thread failed, for its refusal.
thread_local std::string lastProblem;

bool broken(const std::string& why) {
    lastProblem = why;
    return false;
}

// The image's pixels (interlaced ones in their four passes) onto the screen.
bool drawImage(ofGifCursor& in, const screen& s, const imageHeader& image, const colourTable& table, int transparent) {
    const std::string problem = ofGifReadRows(in, image, [&](uint32_t r, const uint16_t* indices, uint32_t count) {
        drawRow(s, image, table, transparent, image.top + r, indices, count);
    });
    return problem.empty() || broken(problem);
}

// The first frame onto the screen; false, with the problem kept, for damage.
bool composeFrame(ofGifCursor& in, const screen& s, const colourTable& global, bool animation) {
    // Decoding the images' pixels is bounded by more than any picture of
    // blocks tiling its screen needs.
    const uint64_t mostPixels = 8 * uint64_t(s.width) * s.height + (uint64_t(1) << 24);
    uint64_t pixels = 0;
    graphicControl control;
    std::vector<BYTE> previous;
    bool anyImage = false, loops = false;
    for (bool frameDone = false; !frameDone;) {
        unsigned char record = 0;
        // A file that ends after a whole image (its trailer missing), or
        // goes on with something that is no record, still shows what it holds.
        if (!in.byte(record)) return anyImage || broken("the file ends before its first image");
        if (record == trailerRecord) break;
        if (record == extensionRecord) {
            if (!ofGifReadExtension(in, control, loops)) return broken("the file ends early, at byte " + std::to_string(in.source.size));
            continue;
        }
        if (record != imageRecord) return anyImage || broken("a block of an unknown kind comes before its first image");
        imageHeader image;
        if (!ofGifReadImageHeader(in, image)) return broken("the file ends early, at byte " + std::to_string(in.source.size));
        anyImage = true;
        if (image.width == 0 || image.height == 0) {
            if (!ofGifSkipImageData(in)) return broken("the file ends early, at byte " + std::to_string(in.source.size));
        } else {
            pixels += uint64_t(image.width) * image.height;
            if (pixels > mostPixels) return broken("its images hold far more pixels than its screen");
            try {
                if (control.disposal == 3) copyRect(s, image, previous, true);
            } catch (const std::bad_alloc&) {
                return broken("out of memory");
            }
            if (!drawImage(in, s, image, image.local.count ? image.local : global, control.transparent)) return false;
        }
        frameDone = animation || control.delay > 0;
        if (!frameDone && control.disposal == 2) clearRect(s, image.left, image.top, image.width, image.height);
        if (!frameDone && control.disposal == 3 && image.width > 0 && image.height > 0) copyRect(s, image, previous, false);
        control = graphicControl();
    }
    return true;
}

FIBITMAP* decodeGif(const ofReaderInput& source) {
    lastProblem.clear();
    uint32_t w = 0, h = 0;
    if (!readSize(source, w, h)) return nullptr;
    ofGifCursor in{source};
    screenHeader header;
    if (!ofGifReadScreen(in, header)) return nullptr;
    ofBitmapPtr canvas(FreeImage_Allocate(int(w), int(h), 32));
    if (!canvas) return nullptr;
    const screen s = {canvas.get(), w, h};
    clearRect(s, 0, 0, w, h);
    if (!composeFrame(in, s, header.global, hasLoopExtension(source))) return nullptr;
    // A screen every image covered opaque shows as RGB.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (s.at(x, y)[FI_RGBA_ALPHA] != 255) return canvas.release();
    return FreeImage_ConvertTo24Bits(canvas.get());
}

}  // namespace

const ofPictureReader ofGifReader = {"GIF, its first frame on its screen", FIF_GIF, takesGif, readGifHeader,
                                     decodeGif, [] { return lastProblem; }};
