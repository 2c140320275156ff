// Writing pictures: 8-bit RGB or RGBA pixels to a PNG (our own parallel
// encoder), JPEG, WebP or TIFF file (FreeImage's encoders), the type chosen
// by the file name's ending. The file is replaced only once the new one is
// complete and on disk, so a failed write never leaves a broken picture.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ofPngEncoder.h"
#include "ofPixelRows.h"
#include "ofRowEncoder.h"

enum class ofImageFileType { png, jpeg, webp, tiff };

/// What is known of each output type, one row a type: its name for
/// messages, the endings that name it and the settings it takes. The
/// renderer's options, their checks and their help are made from it.
struct ofImageFileTypeInfo {
    ofImageFileType type;
    const char* name;                    ///< "PNG", for messages
    std::array<const char*, 2> endings;  ///< the usual first; the second nullptr when there is one
    bool keepsAlpha;                     ///< false for JPEG, which holds no transparency
    bool takesQuality;                   ///< a lossy quality, ofImageSaveOptions::quality
    bool takesLossless;                  ///< a lossless variant, ofImageSaveOptions::lossless
    bool takesCompression;               ///< a zlib level, ofImageSaveOptions::compression
};

/// Every type, PNG first.
extern const std::array<ofImageFileTypeInfo, 4> ofImageFileTypes;

/// The row of `type`.
const ofImageFileTypeInfo& ofImageFileTypeInfoOf(ofImageFileType type);

/// Every type's endings in the table's order (".png, .jpg, .jpeg, ..."),
/// for messages.
std::string ofImageFileEndingList();

/// The type named by `path`'s ending, in any case: one of the table's
/// endings. False for anything else.
bool ofImageFileTypeFromName(const std::string& path, ofImageFileType& type);

/// The usual ending of a type (".png", ".jpg", ".webp", ".tif").
const char* ofImageFileEnding(ofImageFileType type);

/// False for JPEG, which holds no transparency.
bool ofImageFileTypeKeepsAlpha(ofImageFileType type);

/// True when this type's encoder takes colour bytes blue first as they are
/// (FreeImage's order on this machine); false when red first (PNG).
bool ofImageFileTypeTakesBlueFirst(ofImageFileType type);

struct ofImageSaveOptions {
    ofImageFileType type = ofImageFileType::png;
    int quality = 90;        ///< JPEG and lossy WebP: 1 (smallest) to 100 (best)
    bool lossless = false;   ///< WebP: lossless instead of lossy
    int compression = ofDefaultPngCompression;  ///< PNG: zlib level 0 to 9
    int threads = 0;         ///< PNG: threads to encode on, 0 for one per core
};

/// Hands a picture's rows to `encoder` in order, top row first, as they
/// are made; false, with the reason in `error` (or the encoder's), when it
/// could not.
using ofRowProducer = std::function<bool(ofRowEncoder& encoder, std::string& error)>;

/// Writes a picture of width x height with `channels` (3 for RGB or 4 for
/// RGBA; a JPEG keeps the colour only) as a file of `options.type` at
/// `path` (used as given), its rows encoded as `produce` makes them: a new
/// file in the same folder, flushed to disk, then renamed over `path`.
/// False, with the reason in `error` and nothing left behind, when the
/// rows or the file fail.
bool ofSaveImageStreamed(const std::string& path, int width, int height, int channels,
                         const ofImageSaveOptions& options, const ofRowProducer& produce, std::string& error);

/// Writes `rows` (3 channels for RGB or 4 for RGBA, in any layout and
/// byte order) the same way.
bool ofSaveImage(const std::string& path, const ofPixelRows& rows, const ofImageSaveOptions& options,
                 std::string& error);

/// The same for `pixels` in rows top down, tightly packed, red first.
bool ofSaveImage(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int channels,
                 const ofImageSaveOptions& options, std::string& error);
