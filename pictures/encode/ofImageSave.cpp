// Picture writing: the PNG through ofEncodePng, the other types through
// FreeImage writing straight into the new file's descriptor, all inside the
// atomic replacement of ofWriteFileAtomically.
#include "ofImageSave.h"

#include <FreeImage.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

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

namespace {

// FreeImage's writers see the new file through these, so that they write
// into the descriptor the atomic replacement made and nothing else.
struct Descriptor {
    // Borrowed from the atomic writer: nothing here closes it.
    int fd;
    // Set by the first write that fails and never cleared during the save.
    bool failed = false;
    std::string error;
};

// Loops because read may return fewer bytes than asked. The answer counts whole items as fread
// does: 30 bytes got for items of 4 give 7. An item size of zero gives 0 rather than a division by
// zero.
unsigned DLL_CALLCONV readFd(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* d = static_cast<Descriptor*>(handle);
    const size_t want = size_t(size) * count;
    size_t done = 0;
    while (done < want) {
        const ssize_t got = read(d->fd, static_cast<char*>(buffer) + done, want - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return size ? unsigned(done / size) : 0;
}

unsigned DLL_CALLCONV writeFd(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* d = static_cast<Descriptor*>(handle);
    // Once a write has failed the later ones are refused, so nothing lands after the gap and the
    // first error text is kept.
    if (d->failed) return 0;
    if (!ofWriteAll(d->fd, buffer, size_t(size) * count, d->error)) {
        d->failed = true;
        return 0;
    }
    // Either all items are reported written or none, as ofWriteAll reports only success or
    // failure.
    return count;
}

// FreeImage expects fseek's convention, 0 for success, while lseek returns the new offset: a seek
// to byte 120 must answer 0, not 120.
int DLL_CALLCONV seekFd(fi_handle handle, long offset, int origin) {
    return lseek(static_cast<Descriptor*>(handle)->fd, offset, origin) < 0 ? -1 : 0;
}

// A move of zero bytes from the current position changes nothing and returns that position.
long DLL_CALLCONV tellFd(fi_handle handle) { return long(lseek(static_cast<Descriptor*>(handle)->fd, 0, SEEK_CUR)); }

constexpr bool freeImageBlueFirst = FI_RGBA_RED == 2;

// FreeImage keeps rows from the bottom, each padded to 4 bytes, and colours
// in its own order. Rows already laid out so are wrapped, not copied.
FIBITMAP* toBitmap(const ofPixelRows& rows, int keep, bool& wrapped) {
    // Rounds a row up to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, stored as 16.
    const long pitch = (long(rows.width) * keep + 3) / 4 * 4;
    // The stride must be exactly minus the pitch: negative because the top row lies last in
    // memory, and equal in size because FreeImage works out row addresses from the pitch.
    wrapped = rows.channels == keep && rows.blueFirst == freeImageBlueFirst && rows.stride == -pitch;
    if (wrapped) {
        // With a negative stride the last row has the lowest address, which is where FreeImage's
        // first scan line starts. The bitmap then points into the caller's rows, so they must
        // outlive it.
        BYTE* bottom = const_cast<BYTE*>(rows.top + long(rows.height - 1) * rows.stride);
        return FreeImage_ConvertFromRawBitsEx(FALSE, bottom, FIT_BITMAP, rows.width, rows.height, int(pitch),
                                              unsigned(keep * 8), FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                              FI_RGBA_BLUE_MASK, FALSE);
    }
    FIBITMAP* dib = FreeImage_Allocate(rows.width, rows.height, keep * 8);
    if (!dib) return nullptr;
    // Red and blue sit at offsets 0 and 2 in either order, so one follows from the other; green is
    // at 1 in both.
    const int red = rows.blueFirst ? 2 : 0, blue = 2 - red;
    for (int y = 0; y < rows.height; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, rows.height - 1 - y);
        const uint8_t* source = rows.top + long(y) * rows.stride;
        for (int x = 0; x < rows.width; ++x, source += rows.channels, line += keep) {
            line[FI_RGBA_RED] = source[red];
            line[FI_RGBA_GREEN] = source[1];
            line[FI_RGBA_BLUE] = source[blue];
            // Reached with 4 kept channels only, which the caller asks for only when the rows have
            // 4, so source[3] exists.
            if (keep == 4) line[FI_RGBA_ALPHA] = source[3];
        }
    }
    return dib;
}

bool writeWithFreeImage(int fd, const ofPixelRows& rows, const ofImageSaveOptions& options, std::string& error) {
    FREE_IMAGE_FORMAT format = FIF_TIFF;
    int flags = TIFF_DEFAULT;
    int keep = rows.channels;
    // Quality shares the flags word with other options, so it is held in range: 0 becomes 1, as a
    // zero flag would select FreeImage's default, and 150 becomes 100.
    const int quality = std::clamp(options.quality, 1, 100);
    if (options.type == ofImageFileType::jpeg) {
        format = FIF_JPEG;
        flags = quality | JPEG_SUBSAMPLING_420;
        // Dropping to 3 channels means RGBA rows are never wrapped for a JPEG; they are copied
        // without their alpha.
        keep = 3;
    } else if (options.type == ofImageFileType::webp) {
        format = FIF_WEBP;
        flags = options.lossless ? WEBP_LOSSLESS : quality;
    }
    bool wrapped = false;
    FIBITMAP* dib = toBitmap(rows, keep, wrapped);
    if (!dib) {
        error = "not enough memory for the picture";
        return false;
    }
    FreeImageIO io{readFd, writeFd, seekFd, tellFd};
    Descriptor d{fd, false, {}};
    const bool saved = FreeImage_SaveToHandle(format, dib, &io, &d, flags) != 0;
    FreeImage_Unload(dib);  // a wrapping bitmap leaves the rows alone
    // The descriptor's own failure counts even if the encoder reports success, and its message is
    // preferred because it names the cause.
    if (saved && !d.failed) return true;
    error = d.failed ? d.error : "the encoder refused the picture";
    return false;
}

// The rows red first, for the PNG encoder, where they are not already.
bool redFirst(const ofPixelRows& rows, std::vector<uint8_t>& copy, ofPixelRows& source) {
    source = rows;
    if (!rows.blueFirst) return true;
    const size_t rowBytes = size_t(rows.width) * size_t(rows.channels);
    try {
        copy.resize(rowBytes * size_t(rows.height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < rows.height; ++y) {
        const uint8_t* from = rows.top + long(y) * rows.stride;
        uint8_t* to = copy.data() + size_t(y) * rowBytes;
        for (size_t i = 0; i < rowBytes; i += size_t(rows.channels)) {
            to[i] = from[i + 2];
            to[i + 1] = from[i + 1];
            to[i + 2] = from[i];
            if (rows.channels == 4) to[i + 3] = from[i + 3];
        }
    }
    source.top = copy.data();
    // The copy is tightly packed and top down, whatever padding or direction the original stride
    // had.
    source.stride = long(rowBytes);
    source.blueFirst = false;
    return true;
}

}  // namespace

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

bool ofSaveImage(const std::string& path, const ofPixelRows& rows, const ofImageSaveOptions& options,
                 std::string& error) {
    if (!rows.top || rows.width <= 0 || rows.height <= 0 || (rows.channels != 3 && rows.channels != 4)) {
        error = "no picture to write";
        return false;
    }
    // The PNG is encoded before the new file is made: encoding takes most
    // of the time, and a failure then leaves nothing to clean up.
    std::vector<uint8_t> png, copy;
    if (options.type == ofImageFileType::png) {
        ofPixelRows source;
        if (!redFirst(rows, copy, source) || !ofEncodePng(source, options.compression, options.threads, png)) {
            error = "not enough memory for the picture";
            return false;
        }
        // Frees the red-first copy before the file is written; `png` already holds all that is
        // needed.
        std::vector<uint8_t>().swap(copy);
    }
    return ofWriteFileAtomically(
        path,
        [&](int fd, std::string& why) {
            // The PNG only has its finished bytes written here, whereas the other types are
            // encoded during this call, so their failures surface inside the replacement.
            if (options.type == ofImageFileType::png) return ofWriteAll(fd, png.data(), png.size(), why);
            return writeWithFreeImage(fd, rows, options, why);
        },
        error);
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
