// The one list of image formats the viewer decodes, and the decoding itself.
//
// Some FreeImage readers are not safe on damaged files (heap corruption in
// ICO, a crash in PSD, aborts and long hangs in EXR), and the viewer opens
// whatever lies in its images folder. So only formats whose readers survived
// a mutation run (tools/imageFuzz, which runs this same decoder) are decoded;
// any other file fails to load exactly like a file that is no image.
//
// Decoding needs no OpenGL context, so the mutation tool can run it alone.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FIBITMAP;

/// The most memory one picture may hold at once while it loads, in bytes:
/// FreeImage's bitmap at the file's own depth, the 8-bit copy a conversion
/// makes of it, the texture (4 bytes per colour texel, as drivers keep RGB
/// textures padded to RGBX, 1 per grey texel) and any buffer of our own (a
/// run-length TGA expanded, a JPEG rotated to its EXIF orientation), all
/// counted together. The header alone is enough to refuse a picture, so a
/// small file whose header claims a huge size is refused before any pixel
/// is decoded. 1 GiB lets through everything one would look at here, far
/// beyond the 1280 x 720 window: a 24-megapixel camera JPEG (240 MB), an
/// 8000 x 8000 scan in 8-bit RGBA (512 MB) and even at 16 bits per channel
/// (up to 1 GB), while a 16384 x 16384 colour picture (1.9 GB and more) fails.
constexpr uint64_t ofMaxDecodedBytes = uint64_t(1) << 30;

/// Pixels of a decoded picture: rows top down, red first, tightly packed,
/// 1 (grey), 3 (RGB) or 4 (RGBA) bytes per pixel, 8 bits each.
struct ofDecodedImage {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0, channels = 0;
};

class ofDecodedBitmap;

/// Decodes the file at `path` (used as given) into `out`. Accepted: PNG,
/// JPEG, BMP, GIF, TIFF, TGA, WebP and PBM/PGM/PPM, recognised by content
/// (the file name only where the content says nothing). Fails, silently and
/// leaving `out` untouched, for anything but a regular, readable, complete
/// file of an accepted format whose sides are 1 to `maxSide` pixels and
/// whose load holds at most `maxBytes` (see ofMaxDecodedBytes).
///
/// With `whileDecoding`, where the header tells the picture's size before
/// its pixels are decoded, the pixels are decoded on a helper thread while
/// `whileDecoding`(width, height, channels) runs on the calling thread with
/// what the header promises (the picture may still turn out otherwise, or
/// fail), so that the caller can ready the picture's texture meanwhile. The
/// call returns only once both are done.
using ofWhileDecoding = std::function<void(int width, int height, int channels)>;
bool ofDecodeBitmap(const std::string& path, int maxSide, ofDecodedBitmap& out,
                    uint64_t maxBytes = ofMaxDecodedBytes, const ofWhileDecoding& whileDecoding = {});

/// The same decode, copied into top-down, red-first, tightly packed rows.
bool ofDecodeImage(const std::string& path, int maxSide, ofDecodedImage& out,
                   uint64_t maxBytes = ofMaxDecodedBytes);

/// A decoded picture left where the decoder put it, in FreeImage's bitmap,
/// so that it can be uploaded without a copy: 1 (grey), 3 or 4 bytes per
/// pixel, 8 bits each, rows bottom up in memory (a negative stride from the
/// top row) and colour bytes in FreeImage's order (blue first on
/// little-endian machines). Owns the bitmap; empty once reset.
class ofDecodedBitmap {
public:
    ofDecodedBitmap() = default;
    ~ofDecodedBitmap() { reset(); }
    ofDecodedBitmap(const ofDecodedBitmap&) = delete;
    ofDecodedBitmap& operator=(const ofDecodedBitmap&) = delete;
    ofDecodedBitmap(ofDecodedBitmap&& other) noexcept;
    ofDecodedBitmap& operator=(ofDecodedBitmap&& other) noexcept;

    bool empty() const { return dib == nullptr; }
    int width() const;
    int height() const;
    int channels() const { return channelCount; }
    /// True when the colour bytes of a pixel are blue, green, red (, alpha).
    static bool blueFirst();
    /// The picture's top row; row y lies at topRow() + y * rowStride().
    const unsigned char* topRow() const;
    long rowStride() const;
    /// Frees the bitmap.
    void reset();

private:
    friend bool ofDecodeBitmap(const std::string&, int, ofDecodedBitmap&, uint64_t, const ofWhileDecoding&);
    FIBITMAP* dib = nullptr;
    int channelCount = 0;
};
