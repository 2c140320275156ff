// GIF, its first frame as browsers and GIF test suites show it, decoded by
// giflib: every image block up to the first whose graphic control block
// gives it a delay is composed onto the logical screen, in order, each
// disposed of as its control block says before the next (restored to
// transparent, or to what was there before); an image reaching past the
// screen is cut at its edge; an image of no pixels, or with no data, leaves
// the screen as it is. Transparent where no image drew. No animation.
//
// A file of many blocks of 256 colours each so forms one picture of more
// colours than one palette holds. The screen is charged to the budget from
// the header; the pixels an image's blocks may decode are bounded too, so
// that a small file cannot keep the decoder busy for long.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ofBitmapOwner.h"
#include "ofPictureReaders.h"

namespace {

struct gifInput {
    const ofReaderInput* source = nullptr;
    uint64_t at = 0;
    bool ranOut = false;  ///< a read found the end of the file
};

int readGif(GifFileType* gif, GifByteType* buffer, int count) {
    gifInput& in = *static_cast<gifInput*>(gif->UserData);
    const uint64_t left = in.source->size > in.at ? in.source->size - in.at : 0;
    const size_t got = size_t(std::min<uint64_t>(left, uint64_t(count > 0 ? count : 0)));
    if (got < size_t(count)) in.ranOut = true;
    if (got > 0 && !in.source->readAt(in.at, buffer, got)) {
        in.ranOut = true;
        return 0;
    }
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

gifPtr openGif(const ofReaderInput& source, gifInput& in) {
    in.source = &source;
    int error = 0;
    return gifPtr(DGifOpen(&in, readGif, &error));
}

// The picture's size: the logical screen, or, for a screen of no size, the
// extent of the first image (the one case where the images give the size).
bool readSize(const ofReaderInput& source, uint32_t& width, uint32_t& height) {
    gifInput in;
    gifPtr gif = openGif(source, in);
    if (!gif) return false;
    width = uint32_t(gif->SWidth);
    height = uint32_t(gif->SHeight);
    if (width > 0 && height > 0) return true;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return false;
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK) return false;
        const GifImageDesc& image = gif->Image;
        width = uint32_t(image.Left) + uint32_t(image.Width);
        height = uint32_t(image.Top) + uint32_t(image.Height);
        return width > 0 && height > 0;
    }
}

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
void copyRect(const screen& s, uint32_t left, uint32_t top, uint32_t w, uint32_t h, std::vector<BYTE>& out,
              bool save) {
    const uint32_t right = std::min(s.width, left + w), bottom = std::min(s.height, top + h);
    if (left >= right || top >= bottom) return;
    const size_t rowBytes = size_t(right - left) * 4;
    if (save) out.resize(rowBytes * (bottom - top));
    for (uint32_t y = top; y < bottom; ++y) {
        BYTE* row = s.at(left, y);
        BYTE* kept = out.data() + rowBytes * (y - top);
        if (save) std::memcpy(kept, row, rowBytes);
        else std::memcpy(row, kept, rowBytes);
    }
}

void clearRect(const screen& s, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
    const uint32_t right = std::min(s.width, left + w), bottom = std::min(s.height, top + h);
    for (uint32_t y = top; y < bottom && left < right; ++y) std::memset(s.at(left, y), 0, size_t(right - left) * 4);
}

// The image's rows (interlaced ones in their four passes) onto the screen:
// its transparent index draws nothing, an index past its palette black.
bool drawImage(GifFileType* gif, const screen& s, int transparent) {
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
            if (y >= s.height) continue;
            for (uint32_t x = 0; x < w && left + x < s.width; ++x) {
                const int index = row[x];
                if (index == transparent) continue;
                BYTE* p = s.at(left + x, y);
                const bool inMap = map && index < map->ColorCount;
                p[FI_RGBA_RED] = inMap ? map->Colors[index].Red : 0;
                p[FI_RGBA_GREEN] = inMap ? map->Colors[index].Green : 0;
                p[FI_RGBA_BLUE] = inMap ? map->Colors[index].Blue : 0;
                p[FI_RGBA_ALPHA] = 255;
            }
        }
    }
    return true;
}

// An image's data that is not drawn (an image of no pixels), read past.
bool skipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
    return true;
}

FIBITMAP* decodeGif(const ofReaderInput& source) {
    uint32_t w = 0, h = 0;
    if (!readSize(source, w, h)) return nullptr;
    gifInput in;
    gifPtr gif = openGif(source, in);
    if (!gif) return nullptr;
    ofBitmapPtr canvas(FreeImage_Allocate(int(w), int(h), 32));
    if (!canvas) return nullptr;
    const screen s = {canvas.get(), w, h};
    clearRect(s, 0, 0, w, h);
    // Decoding the images' pixels is bounded by more than any picture of
    // blocks tiling its screen needs.
    const uint64_t mostPixels = 8 * uint64_t(w) * h + (uint64_t(1) << 24);
    uint64_t pixels = 0;
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::vector<BYTE> previous;
    bool anyImage = false;
    for (bool frameDone = false; !frameDone;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) {
            // A file that ends after a whole image (its trailer missing)
            // still shows what it holds.
            if (in.ranOut && anyImage) break;
            return nullptr;
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return nullptr;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return nullptr;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK) return nullptr;
        anyImage = true;
        const GifImageDesc& image = gif->Image;
        const uint32_t iw = uint32_t(image.Width), ih = uint32_t(image.Height);
        const uint32_t left = uint32_t(image.Left), top = uint32_t(image.Top);
        if (iw == 0 || ih == 0) {
            if (!skipImageData(gif.get())) return nullptr;
        } else {
            pixels += uint64_t(iw) * ih;
            if (pixels > mostPixels) return nullptr;
            try {
                if (control.DisposalMode == DISPOSE_PREVIOUS) copyRect(s, left, top, iw, ih, previous, true);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            if (!drawImage(gif.get(), s, control.TransparentColor)) {
                // An image without data leaves the screen as it is; one cut
                // short is damage.
                if (in.ranOut) return nullptr;
                break;
            }
        }
        frameDone = control.DelayTime > 0;
        if (!frameDone && control.DisposalMode == DISPOSE_BACKGROUND) clearRect(s, left, top, iw, ih);
        if (!frameDone && control.DisposalMode == DISPOSE_PREVIOUS && iw > 0 && ih > 0)
            copyRect(s, left, top, iw, ih, previous, false);
        control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    // A screen every image covered opaque shows as RGB.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (s.at(x, y)[FI_RGBA_ALPHA] != 255) return canvas.release();
    return FreeImage_ConvertTo24Bits(canvas.get());
}

}  // namespace

const ofPictureReader ofGifReader = {"GIF, its first frame on its screen", FIF_GIF, takesGif, readGifHeader,
                                     decodeGif};
