// Picture files for tests, through FreeImage (see pictureFiles.h).
#include "pictureFiles.h"

#include <FreeImage.h>

// The casts to int make each channel print as a number; the stream would write a uint8_t as a
// character. Alpha is printed too, although the comparison of two Rgba leaves it out.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

// `pixels` must hold w * h * channels bytes, with channels 1, 3 or 4, since they are read by
// index.
bool writeImageFile(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h, int channels) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, channels * 8);
    if (!dib) return false;
    // An 8-bit bitmap stores palette indices. With entry i set to grey i, a sample of 200 is index
    // 200 and shows as grey 200, so samples can be copied as they are.
    if (channels == 1) {
        RGBQUAD* palette = FreeImage_GetPalette(dib);
        for (int i = 0; i < 256; ++i) palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    for (int y = 0; y < h; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * channels];
            BYTE* q = line + x * channels;
            if (channels == 1) {
                q[0] = p[0];
            } else {
                // The order of the channels in memory depends on the platform, so each byte is
                // placed through FreeImage's offsets.
                q[FI_RGBA_RED] = p[0];
                q[FI_RGBA_GREEN] = p[1];
                q[FI_RGBA_BLUE] = p[2];
                if (channels == 4) q[FI_RGBA_ALPHA] = p[3];
            }
        }
    }
    FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
    // An extension that names no format skips the save and gives false; the bitmap is released
    // either way.
    bool ok = fif != FIF_UNKNOWN && FreeImage_Save(fif, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}

// The alpha that `colour` returns is dropped, because three channels are written.
bool writePictureFile(const std::string& path, int w, int h, const std::function<Rgba(int x, int y)>& colour) {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = colour(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        }
    return writeImageFile(path, pixels, w, h, 3);
}

RgbaPicture readPictureFile(const std::string& path) {
    RgbaPicture picture;
    FIBITMAP* dib = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
    if (!dib) return picture;
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
    // The conversion gives a bitmap of its own, so the loaded one is released before the result is
    // checked, and neither return leaks it.
    FreeImage_Unload(dib);
    if (!rgb) return picture;
    picture.width = int(FreeImage_GetWidth(rgb));
    picture.height = int(FreeImage_GetHeight(rgb));
    picture.pixels.reserve(size_t(picture.width) * size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(rgb, picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(
                Rgba{line[x * 3 + FI_RGBA_RED], line[x * 3 + FI_RGBA_GREEN], line[x * 3 + FI_RGBA_BLUE], 255});
    }
    FreeImage_Unload(rgb);
    return picture;
}

RgbaPicture readPictureFileWithAlpha(const std::string& path) {
    RgbaPicture picture;
    FIBITMAP* dib = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
    if (!dib) return picture;
    FIBITMAP* rgba = FreeImage_ConvertTo32Bits(dib);
    FreeImage_Unload(dib);
    if (!rgba) return picture;
    picture.width = int(FreeImage_GetWidth(rgba));
    picture.height = int(FreeImage_GetHeight(rgba));
    picture.pixels.reserve(size_t(picture.width) * size_t(picture.height));
    // Lines are taken from the last to the first, which undoes FreeImage's bottom-up order.
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(rgba, picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x, line += 4)
            picture.pixels.push_back(Rgba{line[FI_RGBA_RED], line[FI_RGBA_GREEN], line[FI_RGBA_BLUE], line[FI_RGBA_ALPHA]});
    }
    FreeImage_Unload(rgba);
    return picture;
}
