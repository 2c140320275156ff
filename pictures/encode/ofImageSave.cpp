// Picture writing: the row encoders (ofRowEncoder.h) writing straight into
// the new file's descriptor, inside the atomic replacement of
// ofWriteFileAtomically.
#include "ofImageSave.h"

#include <FreeImage.h>
#include <strings.h>

#include "ofAtomicFile.h"

// Turns 8-bit RGB or RGBA rows into a picture file, with this table deciding which endings name a
// type and which settings it takes. A PNG is encoded whole into memory before any file exists; a
// JPEG, WebP or TIFF becomes a FreeImage bitmap, whose encoder calls back into the descriptor
// functions while the atomic writer holds the new file open. The packed-pixels overload checks its
// sizes and hands over to the rows overload. PNG has to stay the first row, since lookups fall
// back on it, and the first ending of a row is the one given out for new names.
const std::array<ofImageFileTypeInfo, 4> ofImageFileTypes = {{
    // type                  name    endings              alpha  quality lossless compression
    {ofImageFileType::png, "PNG", {".png", nullptr}, true, false, false, true},
    {ofImageFileType::jpeg, "JPEG", {".jpg", ".jpeg"}, false, true, false, false},
    {ofImageFileType::webp, "WebP", {".webp", nullptr}, true, true, true, false},
    {ofImageFileType::tiff, "TIFF", {".tif", ".tiff"}, true, false, false, false},
}};

constexpr bool freeImageBlueFirst = FI_RGBA_RED == 2;

const ofImageFileTypeInfo& ofImageFileTypeInfoOf(ofImageFileType type) {
    for (const ofImageFileTypeInfo& row : ofImageFileTypes)
        if (row.type == type) return row;
    // A value without a row of its own gets PNG's.
    return ofImageFileTypes[0];
}

std::string ofImageFileEndingList() {
    std::string list;
    for (const ofImageFileTypeInfo& row : ofImageFileTypes)
        for (const char* ending : row.endings)
            if (ending) list += (list.empty() ? "" : ", ") + std::string(ending);
    return list;
}

bool ofImageFileTypeFromName(const std::string& path, ofImageFileType& type) {
    const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "shots.png/view" has no ending. On false,
    // `type` is left as it was.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    for (const ofImageFileTypeInfo& row : ofImageFileTypes)
        for (const char* ending : row.endings)
            if (ending && strcasecmp(path.c_str() + dot, ending) == 0) {
                type = row.type;
                return true;
            }
    return false;
}

const char* ofImageFileEnding(ofImageFileType type) { return ofImageFileTypeInfoOf(type).endings[0]; }

bool ofImageFileTypeKeepsAlpha(ofImageFileType type) { return ofImageFileTypeInfoOf(type).keepsAlpha; }

bool ofImageFileTypeTakesBlueFirst(ofImageFileType type) { return type != ofImageFileType::png && freeImageBlueFirst; }

bool ofSaveImageStreamed(const std::string& path, int width, int height, int channels,
                         const ofImageSaveOptions& options, const ofRowProducer& produce, std::string& error) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        error = "no picture to write";
        return false;
    }
    const int kept = ofImageFileTypeKeepsAlpha(options.type) ? channels : 3;
    return ofWriteFileAtomically(
        path,
        [&](int fd, std::string& why) {
            std::unique_ptr<ofRowEncoder> encoder = ofMakeRowEncoder(fd, width, height, kept, options);
            if (!produce(*encoder, why)) {
                if (why.empty()) why = encoder->error();
                return false;
            }
            if (encoder->finish()) return true;
            why = encoder->error();
            return false;
        },
        error);
}

bool ofSaveImage(const std::string& path, const ofPixelRows& rows, const ofImageSaveOptions& options,
                 std::string& error) {
    if (!rows.top || rows.width <= 0 || rows.height <= 0 || (rows.channels != 3 && rows.channels != 4)) {
        error = "no picture to write";
        return false;
    }
    return ofSaveImageStreamed(
        path, rows.width, rows.height, rows.channels, options,
        [&](ofRowEncoder& encoder, std::string&) { return encoder.addRows(rows); }, error);
}

bool ofSaveImage(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int channels,
                 const ofImageSaveOptions& options, std::string& error) {
    // The product is taken in size_t, and the size must match exactly: 4 by 2 RGB pixels need 24
    // bytes, as the rows overload has no buffer length to check against.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() != size_t(width) * size_t(height) * size_t(channels)) {
        error = "no picture to write";
        return false;
    }
    return ofSaveImage(path, ofPixelRows::packed(pixels.data(), width, height, channels), options, error);
}
