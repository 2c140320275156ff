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
#include "ofGifCodes.h"
#include "ofPictureReaders.h"

namespace {

constexpr unsigned char imageRecord = 0x2C, extensionRecord = 0x21, trailerRecord = 0x3B;
constexpr unsigned char controlLabel = 0xF9, applicationLabel = 0xFF;

// ---------------------------------------------------------------------------
// The file's blocks
// ---------------------------------------------------------------------------

struct colourTable {
    unsigned char rgb[256 * 3] = {};
    unsigned count = 0;  ///< 0: none
};

// A table of 2^(n+1) entries where `flags` has its top bit set.
bool readTable(ofGifCursor& in, unsigned char flags, colourTable& table) {
    table.count = (flags & 0x80) ? 2u << (flags & 7) : 0;
    return in.read(table.rgb, table.count * 3);
}

struct screenHeader {
    uint32_t width = 0, height = 0;
    colourTable global;
};

bool readScreen(ofGifCursor& in, screenHeader& out) {
    unsigned char head[13];
    if (!in.read(head, sizeof head) || std::memcmp(head, "GIF8", 4) != 0) return false;
    out.width = ofLittleEndian16(head + 6);
    out.height = ofLittleEndian16(head + 8);
    return readTable(in, head[10], out.global);
}

struct imageHeader {
    uint32_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    colourTable local;
};

bool readImageHeader(ofGifCursor& in, imageHeader& out) {
    unsigned char head[9];
    if (!in.read(head, sizeof head)) return false;
    out.left = ofLittleEndian16(head);
    out.top = ofLittleEndian16(head + 2);
    out.width = ofLittleEndian16(head + 4);
    out.height = ofLittleEndian16(head + 6);
    out.interlaced = (head[8] & 0x40) != 0;
    if (readTable(in, head[8], out.local)) return true;
    // An image of no size draws nothing: a file that ends in the colour
    // table it announces ends after it, as after an image without data.
    if (out.width > 0 && out.height > 0) return false;
    out.local.count = 0;
    in.at = in.source.size;
    in.ranOut = false;
    return true;
}

struct graphicControl {
    int disposal = 0;  ///< 2: to the background (transparent), 3: to what was there
    int delay = 0;
    int transparent = -1;
};

// An extension, read past; a graphic control block's values and whether a
// loop extension names an animation are kept.
bool readExtension(ofGifCursor& in, graphicControl& control, bool& loops) {
    unsigned char label = 0, length = 0;
    if (!in.byte(label) || !in.byte(length)) return false;
    unsigned char first[255];
    if (!in.read(first, length)) return false;
    if (label == controlLabel && length >= 4) {
        control.disposal = (first[0] >> 2) & 7;
        control.delay = int(ofLittleEndian16(first + 1));
        control.transparent = (first[0] & 1) ? first[3] : -1;
    }
    if (label == applicationLabel && length == 11 &&
        (std::memcmp(first, "NETSCAPE2.0", 11) == 0 || std::memcmp(first, "ANIMEXTS1.0", 11) == 0))
        loops = true;
    return length == 0 || in.skipSubBlocks();
}

// An image's data when the image has nothing to draw: none at all (the next
// record follows its descriptor at once), or a code size and sub-blocks.
bool skipImageData(ofGifCursor& in) {
    unsigned char codeSize = 0;
    if (!in.byte(codeSize)) {  // the file ends here: no data, and no trailer
        in.ranOut = false;
        return true;
    }
    if (codeSize > 11) {
        --in.at;  // a record, not image data
        return true;
    }
    return in.skipSubBlocks();
}

// Whether the file holds a loop extension, its blocks read as far as they go.
bool hasLoopExtension(const ofReaderInput& source) {
    ofGifCursor in{source};
    screenHeader screen;
    if (!readScreen(in, screen)) return false;
    graphicControl control;
    bool loops = false;
    for (unsigned char record = 0; !loops && in.byte(record) && record != trailerRecord;) {
        imageHeader image;
        const bool read = record == extensionRecord ? readExtension(in, control, loops)
                          : record == imageRecord   ? readImageHeader(in, image) && skipImageData(in)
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
    if (!readScreen(in, screen)) return false;
    width = screen.width;
    height = screen.height;
    if (width > 0 && height > 0) return true;
    graphicControl control;
    bool loops = false;
    for (unsigned char record = 0; in.byte(record);) {
        if (record == extensionRecord && readExtension(in, control, loops)) continue;
        imageHeader image;
        if (record != imageRecord || !readImageHeader(in, image)) return false;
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
             const std::vector<uint16_t>& row, uint32_t count) {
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
    unsigned char codeSize = 0;
    if (!in.byte(codeSize)) return broken("the file ends early, at byte " + std::to_string(in.source.size));
    if (codeSize < 1 || codeSize > 11)
        return broken("an image's LZW minimum code size is " + std::to_string(codeSize) + ", at byte " +
                      std::to_string(in.at - 1));
    std::unique_ptr<ofGifCodes> codes(new (std::nothrow) ofGifCodes(in, codeSize));
    std::vector<uint16_t> row;
    try {
        row.resize(image.width);
    } catch (const std::bad_alloc&) {
        return broken("out of memory");
    }
    if (!codes) return broken("out of memory");
    static const uint32_t firstRows[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    uint32_t pass = 0, r = 0, x = 0;
    for (uint32_t done = 0; done < image.height;) {
        unsigned index = 0;
        const ofGifCodes::step got = codes->next(index);
        if (got == ofGifCodes::step::ranOut) return broken("the file ends early, at byte " + std::to_string(in.source.size));
        if (got == ofGifCodes::step::broken)
            return broken("its image data breaks at byte " + std::to_string(codes->codeAt()) +
                          " (an LZW code not yet in the table)");
        if (got == ofGifCodes::step::end) {  // the rest of the image is not drawn
            drawRow(s, image, table, transparent, image.top + r, row, x);
            break;
        }
        row[x++] = uint16_t(index);
        if (x < image.width) continue;
        drawRow(s, image, table, transparent, image.top + r, row, x);
        x = 0;
        ++done;
        r += image.interlaced ? steps[pass] : 1;
        while (image.interlaced && r >= image.height && ++pass < 4) r = firstRows[pass];
    }
    if (!codes->finish()) return broken("the file ends early, at byte " + std::to_string(in.source.size));
    return true;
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
            if (!readExtension(in, control, loops)) return broken("the file ends early, at byte " + std::to_string(in.source.size));
            continue;
        }
        if (record != imageRecord) return anyImage || broken("a block of an unknown kind comes before its first image");
        imageHeader image;
        if (!readImageHeader(in, image)) return broken("the file ends early, at byte " + std::to_string(in.source.size));
        anyImage = true;
        if (image.width == 0 || image.height == 0) {
            if (!skipImageData(in)) return broken("the file ends early, at byte " + std::to_string(in.source.size));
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
    if (!readScreen(in, header)) return nullptr;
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
