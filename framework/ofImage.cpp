// Image loading: FreeImage decode, conversion to 8-bit grey, RGB or RGBA
// (rows top down, red first), texture upload.
#include "ofImage.h"

#include <FreeImage.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "ofImageFormats.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

struct DibDeleter {
    void operator()(FIBITMAP* dib) const {
        if (dib) FreeImage_Unload(dib);
    }
};
using Dib = std::unique_ptr<FIBITMAP, DibDeleter>;

// FreeImage reports decoder trouble through a callback; a failed load is
// silent by design, so the messages are dropped.
void quietFreeImage(FREE_IMAGE_FORMAT, const char*) {}

void initialiseFreeImage() {
    static bool done = false;
    if (done) return;
    FreeImage_SetOutputMessage(quietFreeImage);
    done = true;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isGrey(FIBITMAP* dib) {
    FREE_IMAGE_COLOR_TYPE type = FreeImage_GetColorType(dib);
    return type == FIC_MINISBLACK || type == FIC_MINISWHITE;
}

// Brings any decoded layout to 8-bit grey (1 channel), 24-bit (3) or 32-bit
// (4); null when FreeImage cannot convert it.
Dib toStandardLayout(FIBITMAP* source, int& channels) {
    FREE_IMAGE_TYPE type = FreeImage_GetImageType(source);
    Dib standard;
    FIBITMAP* dib = source;
    if (type != FIT_BITMAP) {
        if (type == FIT_UINT16 || type == FIT_INT16 || type == FIT_UINT32 || type == FIT_INT32 ||
            type == FIT_FLOAT || type == FIT_DOUBLE) {
            standard.reset(FreeImage_ConvertToStandardType(source, TRUE));
        } else if (type == FIT_RGBA16 || type == FIT_RGBAF) {
            standard.reset(FreeImage_ConvertTo32Bits(source));
        } else {
            standard.reset(FreeImage_ConvertTo24Bits(source));
        }
        if (!standard) return nullptr;
        dib = standard.get();
    }
    const unsigned bpp = FreeImage_GetBPP(dib);
    const bool alpha = FreeImage_IsTransparent(dib) || bpp == 32;
    Dib converted;
    if (bpp <= 8 && isGrey(dib) && !FreeImage_IsTransparent(dib)) {
        channels = 1;
        converted.reset(bpp == 8 ? FreeImage_Clone(dib) : FreeImage_ConvertToGreyscale(dib));
    } else if (alpha) {
        channels = 4;
        converted.reset(FreeImage_ConvertTo32Bits(dib));
    } else {
        channels = 3;
        converted.reset(FreeImage_ConvertTo24Bits(dib));
    }
    return converted;
}

}  // namespace

bool ofImage::load(const std::string& path) {
    if (path.empty()) return false;
    const std::string file = ofToDataPath(path);
    if (!isRegularFile(file)) return false;
    initialiseFreeImage();

    const int format = ofDetectImageFormat(file);
    if (!ofIsAcceptedImageFormat(format)) return false;
    const FREE_IMAGE_FORMAT fif = FREE_IMAGE_FORMAT(format);
    if (!FreeImage_FIFSupportsReading(fif)) return false;

    // Refuse pictures the card cannot hold before decoding their pixels,
    // where the reader can tell the size from the header alone.
    const int limit = ofTexture::maxTextureSize();
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        Dib header(FreeImage_Load(fif, file.c_str(), FIF_LOAD_NOPIXELS));
        if (!header) return false;
        if (int(FreeImage_GetWidth(header.get())) > limit || int(FreeImage_GetHeight(header.get())) > limit)
            return false;
    }

    Dib decoded(FreeImage_Load(fif, file.c_str(), fif == FIF_JPEG ? JPEG_EXIFROTATE : 0));
    if (!decoded || !FreeImage_HasPixels(decoded.get())) return false;
    int newChannels = 0;
    Dib standard = toStandardLayout(decoded.get(), newChannels);
    if (!standard) return false;
    decoded.reset();

    const int w = int(FreeImage_GetWidth(standard.get())), h = int(FreeImage_GetHeight(standard.get()));
    if (w <= 0 || h <= 0 || w > limit || h > limit) return false;
    const int rowBytes = w * newChannels;
    std::vector<unsigned char> pixels(size_t(rowBytes) * size_t(h));
    FreeImage_ConvertToRawBits(pixels.data(), standard.get(), rowBytes, unsigned(newChannels * 8), FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    standard.reset();
    if (newChannels >= 3 && FI_RGBA_RED == 2) {  // FreeImage keeps BGR order on little-endian machines
        for (size_t i = 0; i < pixels.size(); i += size_t(newChannels)) std::swap(pixels[i], pixels[i + 2]);
    }

    ofTexture next;
    if (!next.allocate(pixels.data(), w, h, newChannels)) return false;
    texture = std::move(next);
    width = w;
    height = h;
    channels = newChannels;
    return true;
}

ofTexture& ofImage::getTextureReference() {
    if (!texture.bAllocated()) ofLog(OF_LOG_WARNING, "ofImage - getTextureReference - texture is not allocated");
    return texture;
}

void ofImage::draw(float x, float y) { texture.draw(x, y); }

void ofImage::draw(float x, float y, float w, float h) { texture.draw(x, y, w, h); }
