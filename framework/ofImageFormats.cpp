// The accepted image formats, how a file's format is recognised, and the
// decode to 8-bit grey, RGB or RGBA pixels.
#include "ofImageFormats.h"

#include <FreeImage.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// ---------------------------------------------------------------------------
// Quiet decoders
// ---------------------------------------------------------------------------

// A failed load is silent by design, so the decoders' messages are only
// counted: a reader that complains yet returns a picture has patched over
// damage.
int decoderMessages = 0;

void countMessage(FREE_IMAGE_FORMAT, const char*) { ++decoderMessages; }

// libtiff writes its warnings and errors to standard error unless told not
// to, even for sound files (FreeImage asks it for tags it does not know).
// FreeImage brings libtiff into the process; its setters are found there so
// that no libtiff headers are needed.
void silenceLibtiff() {
    using tiffHandler = void (*)(const char*, const char*, va_list);
    using setTiffHandler = tiffHandler (*)(tiffHandler);
    for (const char* name : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"}) {
        if (void* setter = dlsym(RTLD_DEFAULT, name)) reinterpret_cast<setTiffHandler>(setter)(nullptr);
    }
}

void quietDecoders() {
    static bool done = false;
    if (done) return;
    FreeImage_SetOutputMessage(countMessage);
    silenceLibtiff();
    done = true;
}

// ---------------------------------------------------------------------------
// The file, with a record of reads that came back short
// ---------------------------------------------------------------------------

// Several FreeImage readers (BMP, TGA, PNM, some TIFF layouts) return a
// picture from a truncated file, the missing part left blank; libjpeg fills
// it with grey. Reading through our own handle shows when a reader ran out
// of file. The content can be swapped for bytes prepared in memory.
class trackedFile {
public:
    // Opened without waiting: a named pipe in the images folder would
    // otherwise block the viewer until something writes to it.
    explicit trackedFile(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            file = fdopen(fd, "rb");
            fileSize = long(info.st_size);
        }
        if (!file) ::close(fd);
    }
    ~trackedFile() { close(); }
    trackedFile(const trackedFile&) = delete;
    trackedFile& operator=(const trackedFile&) = delete;

    bool isOpen() const { return file != nullptr; }
    long size() const { return inMemory ? long(memory.size()) : fileSize; }
    fi_handle handle() { return this; }
    FreeImageIO* io() { return &callbacks; }

    /// Back to the start, with the record cleared.
    bool rewind() {
        readShort = readNothing = false;
        return seek(this, 0, SEEK_SET) == 0;
    }

    /// Exactly `count` bytes from `offset`.
    bool readAt(long offset, void* buffer, size_t count) {
        return seek(this, offset, SEEK_SET) == 0 && read(buffer, 1, unsigned(count), this) == count;
    }

    /// From now on the content is `bytes`, not the file's.
    void replaceWith(std::vector<unsigned char> bytes) {
        memory = std::move(bytes);
        inMemory = true;
        position = 0;
    }

    bool readShort = false;    ///< a read got fewer bytes than asked for
    bool readNothing = false;  ///< a read found the end of the file

private:
    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }

    static trackedFile* self(fi_handle handle) { return static_cast<trackedFile*>(handle); }

    static unsigned read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
        trackedFile* tracked = self(handle);
        const size_t wanted = size_t(size) * count;
        size_t got = 0;
        if (tracked->inMemory) {
            const size_t left = tracked->position < tracked->memory.size() ? tracked->memory.size() - tracked->position : 0;
            got = std::min(wanted, left);
            if (got > 0) std::memcpy(buffer, tracked->memory.data() + tracked->position, got);
            tracked->position += got;
        } else {
            got = std::fread(buffer, 1, wanted, tracked->file);
        }
        if (got < wanted) {
            tracked->readShort = true;
            if (got == 0) tracked->readNothing = true;
        }
        return size > 0 ? unsigned(got / size) : 0;
    }
    static unsigned write(void*, unsigned, unsigned, fi_handle) { return 0; }
    static int seek(fi_handle handle, long offset, int origin) {
        trackedFile* tracked = self(handle);
        if (!tracked->inMemory) return std::fseek(tracked->file, offset, origin);
        const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? long(tracked->position) : long(tracked->memory.size());
        if (offset < -base) return -1;
        tracked->position = size_t(base + offset);
        return 0;
    }
    static long tell(fi_handle handle) {
        trackedFile* tracked = self(handle);
        return tracked->inMemory ? long(tracked->position) : std::ftell(tracked->file);
    }

    FILE* file = nullptr;
    long fileSize = 0;
    bool inMemory = false;
    std::vector<unsigned char> memory;
    size_t position = 0;
    FreeImageIO callbacks{read, write, seek, tell};
};

FREE_IMAGE_FORMAT detect(trackedFile& file, const std::string& path) {
    if (!file.rewind()) return FIF_UNKNOWN;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(file.io(), file.handle(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    return format;
}

unsigned littleEndianWord(const unsigned char* at) { return unsigned(at[0] | at[1] << 8); }

// ---------------------------------------------------------------------------
// Checks and repairs before FreeImage reads a file
// ---------------------------------------------------------------------------

// FreeImage allocates a GIF's first frame at its full size before decoding
// a single pixel, and reads no header alone: a damaged file of 30 bytes can
// ask for gigabytes. The logical screen and the first frame's size are read
// here instead (the screen descriptor, the colour table, extension blocks
// skipped, then the image descriptor).
bool prepareGif(trackedFile& file, int maxSide) {
    unsigned char screen[13];
    if (!file.readAt(0, screen, sizeof screen)) return false;
    if (littleEndianWord(screen + 6) > unsigned(maxSide) || littleEndianWord(screen + 8) > unsigned(maxSide))
        return false;
    long at = sizeof screen + ((screen[10] & 0x80) ? 3L << ((screen[10] & 7) + 1) : 0);
    for (unsigned char introducer = 0, size = 0;; ++at) {
        if (!file.readAt(at++, &introducer, 1)) return false;
        if (introducer == ',') {
            unsigned char frame[9];  // left, top, width, height, flags
            return file.readAt(at, frame, sizeof frame) && littleEndianWord(frame + 4) <= unsigned(maxSide) &&
                   littleEndianWord(frame + 6) <= unsigned(maxSide);
        }
        if (introducer != '!') return false;  // the trailer, or junk, before any frame
        for (++at; file.readAt(at, &size, 1) && size > 0;) at += 1 + size;  // past the label, then the sub-blocks
        if (size != 0) return false;
    }
}

// FreeImage's run-length TGA reader is not safe: it reads past its cache
// when the compressed data is shorter than a pixel per row (sound files
// do that), it writes past the picture when a run overshoots the last pixel,
// and it decodes stale cache bytes once a truncated file ends. So runs are
// expanded here into the plain TGA that FreeImage reads safely, and only from
// a file that holds all of them, ending exactly at the last pixel. Plain
// files are measured: FreeImage takes a short last read of a pixel row for a
// whole one.
bool prepareTga(trackedFile& file, int maxSide) {
    unsigned char header[18];
    if (!file.readAt(0, header, sizeof header)) return false;
    const int imageType = header[2];
    const bool plain = imageType >= 1 && imageType <= 3, runLength = imageType >= 9 && imageType <= 11;
    if (!plain && !runLength) return true;  // no pixels, or a kind the reader refuses anyway
    const unsigned width = littleEndianWord(header + 12), height = littleEndianWord(header + 14);
    if (width > unsigned(maxSide) || height > unsigned(maxSide)) return false;
    const size_t pixelBytes = (header[16] + 7u) / 8u;
    if (pixelBytes == 0 || pixelBytes > 4) return false;
    const size_t colourMapBytes = header[1] == 1 ? littleEndianWord(header + 5) * ((header[7] + 7u) / 8u) : 0;
    const size_t dataStart = sizeof header + header[0] + colourMapBytes;
    const size_t pixels = size_t(width) * height, fileSize = size_t(file.size());
    if (plain) return dataStart + pixels * pixelBytes <= fileSize;

    std::vector<unsigned char> packed, expanded;
    try {
        packed.resize(fileSize);
        expanded.reserve(dataStart + pixels * pixelBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!file.readAt(0, packed.data(), fileSize) || dataStart > fileSize) return false;
    expanded.assign(packed.begin(), packed.begin() + long(dataStart));
    expanded[2] = BYTE(imageType - 8);  // the same kind, not run-length encoded
    size_t at = dataStart;
    for (size_t done = 0; done < pixels;) {
        if (at >= fileSize) return false;
        const unsigned char packet = packed[at++];
        const size_t count = size_t(packet & 0x7F) + 1;
        const size_t bytes = (packet & 0x80) ? pixelBytes : count * pixelBytes;
        if (done + count > pixels || bytes > fileSize - at) return false;
        if (packet & 0x80) {
            for (size_t i = 0; i < count; ++i) expanded.insert(expanded.end(), &packed[at], &packed[at] + pixelBytes);
        } else {
            expanded.insert(expanded.end(), &packed[at], &packed[at] + bytes);
        }
        at += bytes;
        done += count;
    }
    file.replaceWith(std::move(expanded));
    return true;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

struct acceptedFormat {
    FREE_IMAGE_FORMAT format;
    int loadFlags;
    // libjpeg fills a fixed-size buffer, so its last read of a complete
    // file comes back short; it runs out of file only when a read brings
    // nothing.
    bool readsAhead;
    // libjpeg warns about oddities it repairs that are common in complete,
    // sound camera files; other readers only complain about real damage.
    bool warnsOnSoundFiles;
    // Checks (and repairs) of our own where FreeImage's reader is not to be
    // trusted with the file as it is; false refuses the file.
    bool (*prepare)(trackedFile& file, int maxSide);
};

const acceptedFormat acceptedFormats[] = {
    {FIF_PNG, 0, false, false, nullptr},
    {FIF_JPEG, JPEG_EXIFROTATE, true, true, nullptr},
    {FIF_BMP, 0, false, false, nullptr},
    {FIF_GIF, 0, false, false, prepareGif},
    {FIF_TIFF, 0, false, false, nullptr},
    {FIF_TARGA, 0, false, false, prepareTga},
    {FIF_WEBP, 0, false, false, nullptr},
    {FIF_PBM, 0, false, false, nullptr},
    {FIF_PBMRAW, 0, false, false, nullptr},
    {FIF_PGM, 0, false, false, nullptr},
    {FIF_PGMRAW, 0, false, false, nullptr},
    {FIF_PPM, 0, false, false, nullptr},
    {FIF_PPMRAW, 0, false, false, nullptr},
};

const acceptedFormat* findAccepted(int format) {
    for (const acceptedFormat& accepted : acceptedFormats)
        if (accepted.format == format) return &accepted;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Conversion to grey, RGB or RGBA
// ---------------------------------------------------------------------------

struct dibDeleter {
    void operator()(FIBITMAP* dib) const {
        if (dib) FreeImage_Unload(dib);
    }
};
using dibPtr = std::unique_ptr<FIBITMAP, dibDeleter>;

bool fitsSide(FIBITMAP* dib, int maxSide) {
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    return w > 0 && h > 0 && w <= unsigned(maxSide) && h <= unsigned(maxSide);
}

bool isGrey(FIBITMAP* dib) {
    const FREE_IMAGE_COLOR_TYPE type = FreeImage_GetColorType(dib);
    return type == FIC_MINISBLACK || type == FIC_MINISWHITE;
}

// 32-bit BMPs of the older header versions keep a reserved byte where the
// alpha would be, normally zero: taken as alpha the picture would vanish.
bool hasNoAlphaAtAll(FIBITMAP* dib) {
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    for (unsigned y = 0; y < h; ++y) {
        const BYTE* line = FreeImage_GetScanLine(dib, int(y));
        for (unsigned x = 0; x < w; ++x)
            if (line[x * 4 + FI_RGBA_ALPHA] != 0) return false;
    }
    return true;
}

BYTE unitToByte(float value) {
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 1.0f) return 255;
    return BYTE(std::lround(value * 255.0f));
}

// Float colour (0 to 1, clamped) to 24 or 32 bits; FreeImage's own
// converters do not take float colour.
dibPtr floatColourToBitmap(FIBITMAP* source, bool alpha) {
    const unsigned w = FreeImage_GetWidth(source), h = FreeImage_GetHeight(source);
    dibPtr target(FreeImage_Allocate(int(w), int(h), alpha ? 32 : 24));
    if (!target) return nullptr;
    const unsigned step = alpha ? 4 : 3;
    for (unsigned y = 0; y < h; ++y) {
        const float* from = reinterpret_cast<const float*>(FreeImage_GetScanLine(source, int(y)));
        BYTE* to = FreeImage_GetScanLine(target.get(), int(y));
        for (unsigned x = 0; x < w; ++x, from += step, to += step) {
            to[FI_RGBA_RED] = unitToByte(from[0]);
            to[FI_RGBA_GREEN] = unitToByte(from[1]);
            to[FI_RGBA_BLUE] = unitToByte(from[2]);
            if (alpha) to[FI_RGBA_ALPHA] = unitToByte(from[3]);
        }
    }
    return target;
}

// Any decoded layout to 8-bit grey (1 channel), 24-bit (3) or 32-bit (4);
// null when it cannot be converted. A picture already in one of these is
// handed back as it is: a copy of 24 megapixels costs more than the decode
// of many files.
dibPtr toStandardLayout(dibPtr decoded, FREE_IMAGE_FORMAT format, int& channels) {
    FIBITMAP* source = decoded.get();
    switch (FreeImage_GetImageType(source)) {
        case FIT_BITMAP: {
            const unsigned bpp = FreeImage_GetBPP(source);
            if (bpp == 32) {
                if (format == FIF_BMP && hasNoAlphaAtAll(source)) {
                    channels = 3;
                    return dibPtr(FreeImage_ConvertTo24Bits(source));
                }
                channels = 4;
                return decoded;
            }
            if (FreeImage_IsTransparent(source)) {  // a palette with transparent entries
                channels = 4;
                return dibPtr(FreeImage_ConvertTo32Bits(source));
            }
            if (bpp <= 8 && isGrey(source)) {  // maps inverted and short grey ramps too
                channels = 1;
                if (bpp == 8 && FreeImage_GetColorType(source) == FIC_MINISBLACK) return decoded;
                return dibPtr(FreeImage_ConvertToGreyscale(source));
            }
            channels = 3;
            if (bpp == 24) return decoded;
            return dibPtr(FreeImage_ConvertTo24Bits(source));
        }
        case FIT_UINT16:  // 16-bit grey: the high byte
            channels = 1;
            return dibPtr(FreeImage_ConvertTo8Bits(source));
        case FIT_RGB16:
            channels = 3;
            return dibPtr(FreeImage_ConvertTo24Bits(source));
        case FIT_RGBA16:
            channels = 4;
            return dibPtr(FreeImage_ConvertTo32Bits(source));
        case FIT_RGBF:
            channels = 3;
            return floatColourToBitmap(source, false);
        case FIT_RGBAF:
            channels = 4;
            return floatColourToBitmap(source, true);
        case FIT_INT16:
        case FIT_UINT32:
        case FIT_INT32:
        case FIT_FLOAT:
        case FIT_DOUBLE:
        case FIT_COMPLEX:
            // Measurements of unknown range: stretched from their least to
            // their greatest value.
            channels = 1;
            return dibPtr(FreeImage_ConvertToStandardType(source, TRUE));
        default:
            return nullptr;
    }
}

// Rows top down, red first, tightly packed.
bool copyPixels(FIBITMAP* dib, int channels, ofDecodedImage& out) {
    const int w = int(FreeImage_GetWidth(dib)), h = int(FreeImage_GetHeight(dib));
    if (int(FreeImage_GetBPP(dib)) != channels * 8) return false;
    const size_t rowBytes = size_t(w) * size_t(channels);
    try {
        out.pixels.assign(rowBytes * size_t(h), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        const BYTE* from = FreeImage_GetScanLine(dib, h - 1 - y);
        unsigned char* to = out.pixels.data() + rowBytes * size_t(y);
        if (channels == 1) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        if (channels == 3) {
            for (int x = 0; x < w; ++x, from += 3, to += 3) {
                to[0] = from[FI_RGBA_RED];
                to[1] = from[FI_RGBA_GREEN];
                to[2] = from[FI_RGBA_BLUE];
            }
        } else {
            for (int x = 0; x < w; ++x, from += 4, to += 4) {
                to[0] = from[FI_RGBA_RED];
                to[1] = from[FI_RGBA_GREEN];
                to[2] = from[FI_RGBA_BLUE];
                to[3] = from[FI_RGBA_ALPHA];
            }
        }
    }
    out.width = w;
    out.height = h;
    out.channels = channels;
    return true;
}

}  // namespace

bool ofDecodeImage(const std::string& path, int maxSide, ofDecodedImage& out) {
    if (path.empty() || maxSide <= 0) return false;
    quietDecoders();
    trackedFile file(path);
    if (!file.isOpen()) return false;
    const FREE_IMAGE_FORMAT format = detect(file, path);
    const acceptedFormat* accepted = findAccepted(format);
    if (!accepted || !FreeImage_FIFSupportsReading(format)) return false;
    if (accepted->prepare && !accepted->prepare(file, maxSide)) return false;

    // Refuse pictures the card cannot hold before decoding their pixels,
    // where the reader can tell the size from the header alone.
    if (FreeImage_FIFSupportsNoPixels(format)) {
        if (!file.rewind()) return false;
        dibPtr header(FreeImage_LoadFromHandle(format, file.io(), file.handle(), accepted->loadFlags | FIF_LOAD_NOPIXELS));
        if (!header || !fitsSide(header.get(), maxSide)) return false;
    }

    if (!file.rewind()) return false;
    decoderMessages = 0;
    dibPtr decoded(FreeImage_LoadFromHandle(format, file.io(), file.handle(), accepted->loadFlags));
    if (!decoded || !FreeImage_HasPixels(decoded.get())) return false;
    const bool ranOutOfFile = file.readNothing || (file.readShort && !accepted->readsAhead);
    const bool patchedDamage = decoderMessages > 0 && !accepted->warnsOnSoundFiles;
    if (ranOutOfFile || patchedDamage) return false;
    if (!fitsSide(decoded.get(), maxSide)) return false;

    int channels = 0;
    const dibPtr standard = toStandardLayout(std::move(decoded), format, channels);
    if (!standard) return false;
    ofDecodedImage result;
    if (!copyPixels(standard.get(), channels, result)) return false;
    out = std::move(result);
    return true;
}
