// The one list of image formats the viewer decodes, and the decoding itself.
//
// Some FreeImage readers are not safe on damaged files (heap corruption in
// ICO, a crash in PSD, aborts and long hangs in EXR), and the viewer opens
// whatever lies in its images folder. So only formats whose readers survived
// a mutation run (fuzz/imageFuzz, which runs this same decoder) are decoded;
// any other file fails to load exactly like a file that is no image. Even
// those readers are old code, so the viewer runs this decode only inside the
// sandboxed decoder process (ofImageDecoder.h, decoderMain.cpp).
//
// Decoding needs no OpenGL context, so the mutation tool can run it alone.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofPictureBudget.h"
#include "ofPictureResult.h"

struct FIBITMAP;

/// Pixels of a decoded picture: rows top down, red first, tightly packed,
/// 1 (grey), 3 (RGB) or 4 (RGBA) bytes per pixel, 8 bits each.
struct ofDecodedImage {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0, channels = 0;
};

class ofDecodedBitmap;

/// How decodeRows is asked to lay a picture's rows out beyond its promise.
struct ofRowOptions {
    /// An opaque colour JPEG as four bytes a pixel, red first, the fourth
    /// 255: what a texture takes as it is.
    bool filler = false;
    /// A JPEG at 1 / `scaleDenominator` of its sides (2, 4 or 8; libjpeg's
    /// scaled transform, each side rounded up); 1 for its own size.
    int scaleDenominator = 1;
};

/// The rows decodeRows writes: their size, bytes a pixel and colour order.
struct ofRowLayout {
    int width = 0, height = 0, channels = 0;
    bool blueFirst = false;
};

/// One picture's decode in its two steps, as the decoder process answers
/// them: the header, then (once the caller accepts the promise) the pixels.
class ofPictureDecode {
public:
    ofPictureDecode();
    ~ofPictureDecode();
    ofPictureDecode(const ofPictureDecode&) = delete;
    ofPictureDecode& operator=(const ofPictureDecode&) = delete;

    /// Takes the open file `fd` over (-1 fails); `name` is only used to tell
    /// the format where the content says nothing. Recognises the format, runs
    /// its checks and reads its header: loaded, with promise() set, when the
    /// picture's sides are 1 to `maxSide` and its load holds at most
    /// `maxBytes`; else refused, and why. Nothing of the pixels is allocated
    /// yet.
    ofPictureResult readHeader(int fd, const std::string& name, int maxSide, uint64_t maxBytes);
    const ofPicturePromise& promise() const;
    /// Decodes the pixels after a successful readHeader, once: loaded, with
    /// `out` holding the picture (the promised size, or turned a quarter);
    /// refused, `out` untouched, for a damaged or truncated file or one that
    /// turns out otherwise than promised.
    ofPictureResult decodePixels(ofDecodedBitmap& out);

    /// True when decodeRows takes this picture (after a successful
    /// readHeader): a baseline JPEG, grey or colour, shown as stored (no
    /// EXIF turn), or a plain 8-bit PNG (ofPngRows.h). Any other picture is
    /// decoded whole by decodePixels.
    bool decodesRowByRow() const;
    /// Instead of decodePixels, once: the promised picture's rows, top down,
    /// promise().width * promise().channels bytes each, `stride` apart from
    /// `top`, colour bytes in ofDecodedBitmap::blueFirst() order, the same
    /// pixels decodePixels gives. rowsDone(n) is called as the first n rows
    /// are done (false stops). Loaded when every row came from the file as
    /// it stands; refused (the rows partly written) as decodePixels is.
    /// With `rowsFromFile`, a file that ends early is loaded as far as its
    /// rows decoded: `rowsFromFile` tells how many from the top (the rest
    /// zero); it is the height for a whole picture.
    ofPictureResult decodeRows(unsigned char* top, size_t stride, const std::function<bool(int rows)>& rowsDone,
                               int* rowsFromFile = nullptr, const ofRowOptions& options = {});
    /// The rows decodeRows writes with `options` (after a successful
    /// readHeader of a picture it takes): the promise's, unless the options
    /// apply (a filler byte and a scale only to a JPEG, the filler only to
    /// colour; a scale other than 2, 4 or 8 is none).
    ofRowLayout rowLayout(const ofRowOptions& options) const;

private:
    struct state;
    std::unique_ptr<state> s;
};

/// The refusal of a pixel step asked for before its header was read.
ofPictureResult ofHeaderNotReadFirst();

/// Sets the decoders up before the first decode (their messages counted
/// rather than printed): done by the first decode anyway, and by the
/// decoder process before it confines itself.
void ofPrepareDecoding();

/// Decodes the file at `path` (used as given) into `out`, in this process.
/// Accepted: PNG, JPEG, BMP, GIF, TIFF, TGA, WebP and PBM/PGM/PPM, recognised
/// by content (the file name only where the content says nothing). Fails,
/// silently and leaving `out` untouched, for anything but a regular,
/// readable, complete file of an accepted format whose sides are 1 to
/// `maxSide` pixels and whose load holds at most `maxBytes` (see
/// ofMaxDecodedBytes). The viewer and the renderer never call this: they
/// decode in the decoder process (ofImageDecoder.h); tests and tools do.
bool ofDecodeBitmap(const std::string& path, int maxSide, ofDecodedBitmap& out,
                    uint64_t maxBytes = ofMaxDecodedBytes);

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
    friend class ofPictureDecode;
    FIBITMAP* dib = nullptr;
    int channelCount = 0;
};
