// Writing pictures: 8-bit RGB or RGBA pixels to a PNG (our own parallel
// encoder), JPEG, WebP or TIFF file (FreeImage's encoders), the type chosen
// by the file name's ending. The file is replaced only once the new one is
// complete and on disk, so a failed write never leaves a broken picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ofPngEncoder.h"
#include "ofPixelRows.h"

enum class ofImageFileType { png, jpeg, webp, tiff };

/// The endings ofImageFileTypeFromName takes, for messages.
extern const char* const ofImageFileEndings;

/// The type named by `path`'s ending, in any case: .png, .jpg or .jpeg,
/// .webp, .tif or .tiff. False for anything else.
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

/// Writes `rows` (3 channels for RGB or 4 for RGBA) as a file of
/// `options.type` at `path` (used as given): a new file in the same folder,
/// flushed to disk, then renamed over `path`. A JPEG keeps the colour only.
/// False, with the reason in `error` and nothing left behind, when it
/// cannot be written. Rows bottom up in memory, padded to 4 bytes, in the
/// byte order ofImageFileTypeTakesBlueFirst names, are encoded where they
/// lie; any other layout is copied first.
bool ofSaveImage(const std::string& path, const ofPixelRows& rows, const ofImageSaveOptions& options,
                 std::string& error);

/// The same for `pixels` in rows top down, tightly packed, red first.
bool ofSaveImage(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int channels,
                 const ofImageSaveOptions& options, std::string& error);
