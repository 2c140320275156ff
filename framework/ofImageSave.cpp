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

#include "ofAtomicFile.h"

// Turns rows of 8-bit RGB or RGBA pixels into a picture file whose kind the caller sets in the
// options, with helpers that look a kind up from a file name and back. ofSaveImage checks the
// sizes first, because the code below it indexes the pixels unchecked. A Descriptor travels
// through FreeImage's C callbacks as the handle and brings a write error back out, since those
// callbacks can return no more than a count.
const char* const ofImageFileEndings = ".png, .jpg, .jpeg, .webp, .tif, .tiff";

namespace {

struct Ending {
    const char* text;
    ofImageFileType type;
};
// Each text starts with its dot, because ofImageFileTypeFromName compares from the last dot on. A
// new ending belongs in ofImageFileEndings too.
const Ending endings[] = {{".png", ofImageFileType::png},   {".jpg", ofImageFileType::jpeg},
                          {".jpeg", ofImageFileType::jpeg}, {".webp", ofImageFileType::webp},
                          {".tif", ofImageFileType::tiff},  {".tiff", ofImageFileType::tiff}};

// FreeImage's writers see the new file through these, so that they write
// into the descriptor the atomic replacement made and nothing else.
struct Descriptor {
    int fd;
    // Set by the first failed write and not reset; writeFd then refuses further blocks, so `error`
    // keeps the first reason.
    bool failed = false;
    std::string error;
};

// Works like fread and counts whole items: with size 4, count 10 and 18 bytes left it returns 4.
// The end of the file and a read error both show up as a short count.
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
    if (d->failed) return 0;
    if (!ofWriteAll(d->fd, buffer, size_t(size) * count, d->error)) {
        d->failed = true;
        return 0;
    }
    return count;
}

// lseek gives the new offset, while FreeImage expects fseek's 0 for success.
int DLL_CALLCONV seekFd(fi_handle handle, long offset, int origin) {
    return lseek(static_cast<Descriptor*>(handle)->fd, offset, origin) < 0 ? -1 : 0;
}

long DLL_CALLCONV tellFd(fi_handle handle) { return long(lseek(static_cast<Descriptor*>(handle)->fd, 0, SEEK_CUR)); }

// FreeImage keeps rows from the bottom and colours in its own order.
FIBITMAP* toBitmap(const std::vector<uint8_t>& pixels, int width, int height, int channels, int keep) {
    FIBITMAP* dib = FreeImage_Allocate(width, height, keep * 8);
    if (!dib) return nullptr;
    for (int y = 0; y < height; ++y) {
        // The row is looked up afresh each time because FreeImage pads scan lines to 4 bytes: 3
        // pixels of 24 bits take 12 bytes, not 9.
        BYTE* line = FreeImage_GetScanLine(dib, height - 1 - y);
        const uint8_t* source = pixels.data() + size_t(y) * size_t(width) * size_t(channels);
        for (int x = 0; x < width; ++x, source += channels, line += keep) {
            line[FI_RGBA_RED] = source[0];
            line[FI_RGBA_GREEN] = source[1];
            line[FI_RGBA_BLUE] = source[2];
            if (keep == 4) line[FI_RGBA_ALPHA] = source[3];
        }
    }
    return dib;
}

bool writeWithFreeImage(int fd, const std::vector<uint8_t>& pixels, int width, int height, int channels,
                        const ofImageSaveOptions& options, std::string& error) {
    FREE_IMAGE_FORMAT format = FIF_TIFF;
    int flags = TIFF_DEFAULT;
    int keep = channels;
    // Quality shares the flags word with other options, and 0 there would mean FreeImage's
    // default, so 0 becomes 1 and 150 becomes 100.
    const int quality = std::clamp(options.quality, 1, 100);
    if (options.type == ofImageFileType::jpeg) {
        format = FIF_JPEG;
        flags = quality | JPEG_SUBSAMPLING_420;
        // JPEG has no alpha. toBitmap still steps 4 bytes through RGBA source pixels but copies 3,
        // so colours are kept as they are, not blended with a background.
        keep = 3;
    } else if (options.type == ofImageFileType::webp) {
        format = FIF_WEBP;
        flags = options.lossless ? WEBP_LOSSLESS : quality;
    }
    FIBITMAP* dib = toBitmap(pixels, width, height, channels, keep);
    if (!dib) {
        error = "not enough memory for the picture";
        return false;
    }
    FreeImageIO io{readFd, writeFd, seekFd, tellFd};
    Descriptor d{fd, false, {}};
    const bool saved = FreeImage_SaveToHandle(format, dib, &io, &d, flags) != 0;
    FreeImage_Unload(dib);
    // Both are checked, so a failed write counts even if the encoder reports success.
    if (saved && !d.failed) return true;
    error = d.failed ? d.error : "the encoder refused the picture";
    return false;
}

}  // namespace

bool ofImageFileTypeFromName(const std::string& path, ofImageFileType& type) {
    const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
    // A dot in a folder name is no ending: "photos.v2/cat" is refused and `type` stays untouched.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    for (const Ending& e : endings)
        if (strcasecmp(path.c_str() + dot, e.text) == 0) {
            type = e.type;
            return true;
        }
    return false;
}

const char* ofImageFileEnding(ofImageFileType type) {
    switch (type) {
    case ofImageFileType::jpeg: return ".jpg";
    case ofImageFileType::webp: return ".webp";
    case ofImageFileType::tiff: return ".tif";
    default: return ".png";
    }
}

bool ofImageFileTypeKeepsAlpha(ofImageFileType type) { return type != ofImageFileType::jpeg; }

bool ofSaveImage(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int channels,
                 const ofImageSaveOptions& options, std::string& error) {
    // The signs are tested before the casts, which would turn a negative side into a huge size_t.
    // A 2 x 2 RGB picture must hold exactly 12 bytes.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() != size_t(width) * size_t(height) * size_t(channels)) {
        error = "no picture to write";
        return false;
    }
    // The PNG is encoded before the new file is made: encoding takes most
    // of the time, and a failure then leaves nothing to clean up.
    std::vector<uint8_t> png;
    if (options.type == ofImageFileType::png) {
        ofPngSource source;
        source.top = pixels.data();
        source.stride = long(width) * channels;
        source.width = width;
        source.height = height;
        source.channels = channels;
        if (!ofEncodePng(source, options.compression, options.threads, png)) {
            error = "not enough memory for the picture";
            return false;
        }
    }
    return ofWriteFileAtomically(
        path,
        [&](int fd, std::string& why) {
            if (options.type == ofImageFileType::png) return ofWriteAll(fd, png.data(), png.size(), why);
            return writeWithFreeImage(fd, pixels, width, height, channels, options, why);
        },
        error);
}
