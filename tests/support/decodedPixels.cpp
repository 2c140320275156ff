// Decoded pixels turned into RGBA rows.
#include "decodedPixels.h"

#include "ofPictureFile.h"

RgbaPixels rgbaOf(const ofPixelRows& rows) {
    RgbaPixels out;
    out.width = rows.width;
    out.height = rows.height;
    out.rgba.reserve(size_t(rows.width) * size_t(rows.height) * 4);
    for (int y = 0; y < rows.height; ++y) {
        const unsigned char* p = rows.top + rows.stride * y;
        for (int x = 0; x < rows.width; ++x, p += rows.channels) {
            if (rows.channels == 1) {
                out.rgba.insert(out.rgba.end(), {p[0], p[0], p[0], 255});
                continue;
            }
            const unsigned char r = rows.blueFirst ? p[2] : p[0], b = rows.blueFirst ? p[0] : p[2];
            out.rgba.insert(out.rgba.end(), {r, p[1], b, rows.channels == 4 ? p[3] : uint8_t(255)});
        }
    }
    return out;
}

RgbaPixels decodedHere(const std::string& path, int* channels) {
    ofDecodedImage image;
    if (channels) *channels = 0;
    if (!ofDecodeImage(path, 16384, image)) return {};
    if (channels) *channels = image.channels;
    return rgbaOf(ofPixelRows::packed(image.pixels.data(), image.width, image.height, image.channels));
}

bool decodeAfterHeader(const std::string& path, int maxSide, ofDecodedBitmap& out, uint64_t maxBytes,
                       const std::function<void(int, int, int)>& promised) {
    ofPictureDecode decode;
    if (!decode.readHeader(ofOpenPictureFile(path), path, maxSide, maxBytes)) return false;
    promised(decode.promise().width, decode.promise().height, decode.promise().channels);
    return bool(decode.decodePixels(out));
}
