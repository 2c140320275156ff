// A GIF whose first image is smaller than its logical screen, or placed off
// its top-left corner, shown as browsers show it: the whole screen, the
// image in its place and the rest transparent. (FreeImage alone gives the
// image at its own size; its playback mode composes the first frame on the
// screen too, but cuts away what reaches past the screen and fails on a
// screen of no size.) Only the first image is shown: it is the
// first frame, and the viewer shows no animation. A first image with no
// pixels gives a transparent screen; one that reaches past the screen grows
// it, so that nothing of the picture is cut away.
//
// FreeImage decodes the image itself; this file reads the sizes, charges the
// screen to the budget and places the image.
#include <algorithm>
#include <cstring>

#include "ofBitmapOwner.h"
#include "ofPictureReaders.h"

namespace {

struct gifLayout : ofGifLayout {
    uint32_t canvasWidth() const { return std::max(screenWidth, left + width); }
    uint32_t canvasHeight() const { return std::max(screenHeight, top + height); }
    bool fillsScreen() const { return left == 0 && top == 0 && width == screenWidth && height == screenHeight; }
};

uint64_t colourTableBytes(unsigned flags) { return (flags & 0x80) ? 3ull << ((flags & 7) + 1) : 0; }

// The layout, for a picture that has a screen or an image of some size.
bool readLayout(const ofPictureSource& source, gifLayout& out) {
    gifLayout layout;
    if (!ofReadGifLayout(source, layout) || layout.canvasWidth() == 0 || layout.canvasHeight() == 0) return false;
    out = layout;
    return true;
}

bool takesGif(const ofPictureSource& source) {
    gifLayout layout;
    return readLayout(source, layout) && !layout.fillsScreen();
}

bool readGifHeader(const ofPictureSource& source, ofPictureHeader& out) {
    gifLayout layout;
    if (!readLayout(source, layout)) return false;
    const uint64_t w = layout.canvasWidth(), h = layout.canvasHeight();
    out.width = int(w);
    out.height = int(h);
    out.channels = 4;
    // The image as FreeImage decodes it, the screen in RGBA and its texture.
    out.loadBytes = ofBitmapBytes(layout.width, layout.height, 8) + ofBitmapBytes(w, h, 32) + ofTextureBytes(w, h, 4);
    return true;
}

// An image of no pixels still has its code size and data sub-blocks; a file
// that ends among them is truncated.
bool imageDataComplete(const ofPictureSource& source, const gifLayout& layout) {
    uint64_t at = layout.imageDataAt + 1;
    unsigned char codeSize = 0;
    if (!source.readAt(layout.imageDataAt, &codeSize, 1)) return false;
    for (unsigned char size = 1; size > 0; at += size) {
        if (!source.readAt(at++, &size, 1)) return false;
        if (size > 0 && !source.readAt(at + size - 1, &codeSize, 1)) return false;
    }
    return true;
}

// The image's pixels into the screen at its place; indices past the palette
// are black, entries past the transparency table opaque.
bool place(FIBITMAP* image, const gifLayout& layout, FIBITMAP* canvas) {
    if (FreeImage_GetWidth(image) != layout.width || FreeImage_GetHeight(image) != layout.height) return false;
    if (FreeImage_GetImageType(image) != FIT_BITMAP || FreeImage_GetBPP(image) > 8) return false;
    const RGBQUAD* palette = FreeImage_GetPalette(image);
    const unsigned colours = FreeImage_GetColorsUsed(image);
    const BYTE* alphas = FreeImage_GetTransparencyTable(image);
    const unsigned alphaCount = FreeImage_IsTransparent(image) ? FreeImage_GetTransparencyCount(image) : 0;
    if (!palette) return false;
    const unsigned canvasHeight = FreeImage_GetHeight(canvas);
    for (uint32_t y = 0; y < layout.height; ++y) {
        // Both bitmaps keep their rows bottom up; y counts from the top.
        BYTE* line = FreeImage_GetScanLine(canvas, int(canvasHeight - 1 - (layout.top + y)));
        for (uint32_t x = 0; x < layout.width; ++x) {
            BYTE index = 0;
            if (!FreeImage_GetPixelIndex(image, x, layout.height - 1 - y, &index)) return false;
            BYTE* p = line + size_t(layout.left + x) * 4;
            if (index < colours) {
                p[FI_RGBA_RED] = palette[index].rgbRed;
                p[FI_RGBA_GREEN] = palette[index].rgbGreen;
                p[FI_RGBA_BLUE] = palette[index].rgbBlue;
            }
            p[FI_RGBA_ALPHA] = index < alphaCount && alphas ? alphas[index] : 255;
        }
    }
    return true;
}

FIBITMAP* decodeGif(const ofPictureSource& source) {
    gifLayout layout;
    if (!readLayout(source, layout) || !imageDataComplete(source, layout)) return nullptr;
    ofBitmapPtr canvas(FreeImage_Allocate(int(layout.canvasWidth()), int(layout.canvasHeight()), 32));
    if (!canvas) return nullptr;
    for (uint32_t y = 0; y < layout.canvasHeight(); ++y)
        std::memset(FreeImage_GetScanLine(canvas.get(), int(y)), 0, size_t(layout.canvasWidth()) * 4);
    if (layout.width > 0 && layout.height > 0) {
        if (source.io->seek_proc(source.handle, 0, SEEK_SET) != 0) return nullptr;
        ofBitmapPtr image(FreeImage_LoadFromHandle(FIF_GIF, source.io, source.handle, 0));
        if (!image || !place(image.get(), layout, canvas.get())) return nullptr;
    }
    return canvas.release();
}

}  // namespace

bool ofReadGifLayout(const ofPictureSource& source, ofGifLayout& out) {
    unsigned char screen[13];
    if (!source.readAt(0, screen, sizeof screen) || std::memcmp(screen, "GIF", 3) != 0) return false;
    ofGifLayout layout;
    layout.screenWidth = ofLittleEndian16(screen + 6);
    layout.screenHeight = ofLittleEndian16(screen + 8);
    uint64_t at = sizeof screen + colourTableBytes(screen[10]);
    for (;;) {
        unsigned char introducer = 0;
        if (!source.readAt(at++, &introducer, 1)) return false;
        if (introducer == ',') break;
        if (introducer != '!') return false;  // the trailer, or junk, before any image
        ++at;                                 // the extension's label
        for (unsigned char size = 1; size > 0; at += size) {
            if (!source.readAt(at++, &size, 1)) return false;
        }
    }
    unsigned char image[9];  // left, top, width, height, flags
    if (!source.readAt(at, image, sizeof image)) return false;
    layout.left = ofLittleEndian16(image);
    layout.top = ofLittleEndian16(image + 2);
    layout.width = ofLittleEndian16(image + 4);
    layout.height = ofLittleEndian16(image + 6);
    layout.imageDataAt = at + sizeof image + colourTableBytes(image[8]);
    out = layout;
    return true;
}

const ofPictureReader ofGifScreenReader = {"GIF, first image placed on its screen", FIF_GIF, takesGif, readGifHeader,
                                           decodeGif};
