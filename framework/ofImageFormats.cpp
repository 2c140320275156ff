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
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// ---------------------------------------------------------------------------
// Quiet decoders
// ---------------------------------------------------------------------------

// A failed load is silent by design, so the decoders' messages are only
// counted: a reader that complains yet returns a picture has patched over
// damage. Counted per thread (FreeImage reports on the thread that decodes),
// so that pictures decoding on several threads at once (the renderer's
// batches) do not count each other's messages.
thread_local int decoderMessages = 0;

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
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_SetOutputMessage(countMessage);
        silenceLibtiff();
    });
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

    /// Bytes of content held in memory (a file prepared by us).
    uint64_t heldBytes() const { return inMemory ? memory.capacity() : 0; }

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

// Bytes per pixel that the conversion and the texture may add to the
// decoder's own bitmap when the layout is not yet known: an RGBA copy and an
// RGBA texture.
constexpr uint64_t worstAddedBytesPerPixel = 4 + 4;

uint64_t bitmapBytes(uint64_t width, uint64_t height, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4 * height;  // rows padded to 4 bytes, as FreeImage keeps them
}

// FreeImage allocates a GIF's first frame at its full size before decoding
// a single pixel, and reads no header alone: a damaged file of 30 bytes can
// ask for gigabytes. The logical screen and the first frame's size are read
// here instead (the screen descriptor, the colour table, extension blocks
// skipped, then the image descriptor); the larger of the two is charged to
// the budget as an 8-bit bitmap converted to RGBA.
bool prepareGif(trackedFile& file, int maxSide, uint64_t maxBytes) {
    unsigned char screen[13];
    if (!file.readAt(0, screen, sizeof screen)) return false;
    const unsigned screenWidth = littleEndianWord(screen + 6), screenHeight = littleEndianWord(screen + 8);
    if (screenWidth > unsigned(maxSide) || screenHeight > unsigned(maxSide)) return false;
    long at = sizeof screen + ((screen[10] & 0x80) ? 3L << ((screen[10] & 7) + 1) : 0);
    for (unsigned char introducer = 0, size = 0;; ++at) {
        if (!file.readAt(at++, &introducer, 1)) return false;
        if (introducer == ',') {
            unsigned char frame[9];  // left, top, width, height, flags
            if (!file.readAt(at, frame, sizeof frame)) return false;
            const unsigned width = littleEndianWord(frame + 4), height = littleEndianWord(frame + 6);
            if (width > unsigned(maxSide) || height > unsigned(maxSide)) return false;
            auto cost = [](unsigned w, unsigned h) {
                return bitmapBytes(w, h, 8) + uint64_t(w) * h * worstAddedBytesPerPixel;
            };
            return std::max(cost(width, height), cost(screenWidth, screenHeight)) <= maxBytes;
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
// whole one. The file, its expanded copy and the decoded picture are charged
// to the budget before any of them is allocated.
bool prepareTga(trackedFile& file, int maxSide, uint64_t maxBytes) {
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
    const uint64_t expandedBytes = dataStart + uint64_t(pixels) * pixelBytes;
    if (fileSize + expandedBytes + bitmapBytes(width, height, unsigned(pixelBytes) * 8) +
            uint64_t(pixels) * worstAddedBytesPerPixel >
        maxBytes)
        return false;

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
    bool (*prepare)(trackedFile& file, int maxSide, uint64_t maxBytes);
    // FreeImage turns a JPEG to its EXIF orientation into a second bitmap of
    // the same size before freeing the first.
    bool rotatedCopy;
};

const acceptedFormat acceptedFormats[] = {
    {FIF_PNG, 0, false, false, nullptr, false},
    {FIF_JPEG, JPEG_EXIFROTATE, true, true, nullptr, true},
    {FIF_BMP, 0, false, false, nullptr, false},
    {FIF_GIF, 0, false, false, prepareGif, false},
    {FIF_TIFF, 0, false, false, nullptr, false},
    {FIF_TARGA, 0, false, false, prepareTga, false},
    {FIF_WEBP, 0, false, false, nullptr, false},
    {FIF_PBM, 0, false, false, nullptr, false},
    {FIF_PBMRAW, 0, false, false, nullptr, false},
    {FIF_PGM, 0, false, false, nullptr, false},
    {FIF_PGMRAW, 0, false, false, nullptr, false},
    {FIF_PPM, 0, false, false, nullptr, false},
    {FIF_PPMRAW, 0, false, false, nullptr, false},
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

// What a decoded layout becomes: 8-bit grey (1 channel), 24-bit (3) or
// 32-bit (4), and whether that takes a converted copy. Without pixels (a
// header) a 32-bit BMP counts as converted, the dearer case.
struct layoutPlan {
    int channels = 0;  // 0: cannot be converted
    bool converts = false;
};

layoutPlan planLayout(FIBITMAP* dib, FREE_IMAGE_FORMAT format) {
    const bool pixels = FreeImage_HasPixels(dib);
    switch (FreeImage_GetImageType(dib)) {
        case FIT_BITMAP: {
            const unsigned bpp = FreeImage_GetBPP(dib);
            if (bpp == 32) {
                if (format == FIF_BMP && (!pixels || hasNoAlphaAtAll(dib))) return {3, true};
                return {4, false};
            }
            if (FreeImage_IsTransparent(dib)) return {4, true};  // a palette with transparent entries
            if (bpp <= 8 && isGrey(dib))                          // maps inverted and short grey ramps too
                return {1, !(bpp == 8 && FreeImage_GetColorType(dib) == FIC_MINISBLACK)};
            return {3, bpp != 24};
        }
        case FIT_UINT16:  // 16-bit grey: the high byte
            return {1, true};
        case FIT_RGB16:
        case FIT_RGBF:
            return {3, true};
        case FIT_RGBA16:
        case FIT_RGBAF:
            return {4, true};
        case FIT_INT16:
        case FIT_UINT32:
        case FIT_INT32:
        case FIT_FLOAT:
        case FIT_DOUBLE:
        case FIT_COMPLEX:
            return {1, true};
        default:
            return {};
    }
}

// Everything a load of `dib` holds at once, as ofMaxDecodedBytes counts it;
// `extraBytes` are buffers of our own.
uint64_t loadBytes(FIBITMAP* dib, const layoutPlan& plan, bool rotatedCopy, uint64_t extraBytes) {
    const uint64_t w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    const uint64_t decoded = uint64_t(FreeImage_GetPitch(dib)) * h;
    const uint64_t converted = plan.converts ? bitmapBytes(w, h, unsigned(plan.channels) * 8) : 0;
    const uint64_t texture = w * h * (plan.channels == 1 ? 1 : 4);
    return extraBytes + decoded * (rotatedCopy ? 2 : 1) + converted + texture;
}

// The decoded picture in the layout `plan` names; null when it cannot be
// converted. A picture already in that layout is handed back as it is: a
// copy of 24 megapixels costs more than the decode of many files.
dibPtr toStandardLayout(dibPtr decoded, const layoutPlan& plan) {
    FIBITMAP* source = decoded.get();
    if (plan.channels == 0) return nullptr;
    if (!plan.converts) return decoded;
    switch (FreeImage_GetImageType(source)) {
        case FIT_BITMAP:
            return dibPtr(plan.channels == 1   ? FreeImage_ConvertToGreyscale(source)
                          : plan.channels == 3 ? FreeImage_ConvertTo24Bits(source)
                                               : FreeImage_ConvertTo32Bits(source));
        case FIT_UINT16:
            return dibPtr(FreeImage_ConvertTo8Bits(source));
        case FIT_RGB16:
            return dibPtr(FreeImage_ConvertTo24Bits(source));
        case FIT_RGBA16:
            return dibPtr(FreeImage_ConvertTo32Bits(source));
        case FIT_RGBF:
            return floatColourToBitmap(source, false);
        case FIT_RGBAF:
            return floatColourToBitmap(source, true);
        default:
            // Measurements of unknown range: stretched from their least to
            // their greatest value.
            return dibPtr(FreeImage_ConvertToStandardType(source, TRUE));
    }
}

// Rows top down, red first, tightly packed.
bool copyPixels(const ofDecodedBitmap& bitmap, ofDecodedImage& out) {
    const int w = bitmap.width(), h = bitmap.height(), channels = bitmap.channels();
    const size_t rowBytes = size_t(w) * size_t(channels);
    try {
        out.pixels.assign(rowBytes * size_t(h), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        const BYTE* from = bitmap.topRow() + bitmap.rowStride() * y;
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

// ---------------------------------------------------------------------------
// The decoded bitmap
// ---------------------------------------------------------------------------

ofDecodedBitmap::ofDecodedBitmap(ofDecodedBitmap&& other) noexcept : dib(other.dib), channelCount(other.channelCount) {
    other.dib = nullptr;
    other.channelCount = 0;
}

ofDecodedBitmap& ofDecodedBitmap::operator=(ofDecodedBitmap&& other) noexcept {
    if (this != &other) {
        reset();
        std::swap(dib, other.dib);
        std::swap(channelCount, other.channelCount);
    }
    return *this;
}

int ofDecodedBitmap::width() const { return dib ? int(FreeImage_GetWidth(dib)) : 0; }
int ofDecodedBitmap::height() const { return dib ? int(FreeImage_GetHeight(dib)) : 0; }
bool ofDecodedBitmap::blueFirst() { return FI_RGBA_RED == 2; }

const unsigned char* ofDecodedBitmap::topRow() const {
    return dib ? FreeImage_GetScanLine(dib, int(FreeImage_GetHeight(dib)) - 1) : nullptr;
}

long ofDecodedBitmap::rowStride() const { return dib ? -long(FreeImage_GetPitch(dib)) : 0; }

void ofDecodedBitmap::reset() {
    if (dib) FreeImage_Unload(dib);
    dib = nullptr;
    channelCount = 0;
}

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

bool ofDecodeBitmap(const std::string& path, int maxSide, ofDecodedBitmap& out, uint64_t maxBytes,
                    const ofWhileDecoding& whileDecoding) {
    if (path.empty() || maxSide <= 0) return false;
    quietDecoders();
    dibPtr standard;
    layoutPlan plan;
    {
        trackedFile file(path);
        if (!file.isOpen()) return false;
        const FREE_IMAGE_FORMAT format = detect(file, path);
        const acceptedFormat* accepted = findAccepted(format);
        if (!accepted || !FreeImage_FIFSupportsReading(format)) return false;
        if (accepted->prepare && !accepted->prepare(file, maxSide, maxBytes)) return false;

        // Refuse pictures the card cannot hold, or that would take more
        // memory than the budget, before decoding their pixels, where the
        // reader can tell the size and depth from the header alone.
        int promisedWidth = 0, promisedHeight = 0, promisedChannels = 0;
        if (FreeImage_FIFSupportsNoPixels(format)) {
            if (!file.rewind()) return false;
            dibPtr header(
                FreeImage_LoadFromHandle(format, file.io(), file.handle(), accepted->loadFlags | FIF_LOAD_NOPIXELS));
            if (!header || !fitsSide(header.get(), maxSide)) return false;
            const layoutPlan expected = planLayout(header.get(), format);
            if (expected.channels == 0 ||
                loadBytes(header.get(), expected, accepted->rotatedCopy, file.heldBytes()) > maxBytes)
                return false;
            promisedWidth = int(FreeImage_GetWidth(header.get()));
            promisedHeight = int(FreeImage_GetHeight(header.get()));
            promisedChannels = expected.channels;
        }

        if (!file.rewind()) return false;
        dibPtr decoded;
        int messages = 0;
        auto decodePixels = [&] {
            decoderMessages = 0;
            decoded.reset(FreeImage_LoadFromHandle(format, file.io(), file.handle(), accepted->loadFlags));
            messages = decoderMessages;
        };
        if (whileDecoding && promisedChannels > 0) {
            // The decoder touches nothing the calling thread uses meanwhile
            // (the file, the bitmap and the message count are its own until
            // the join).
            std::thread decoder;
            try {
                decoder = std::thread(decodePixels);
            } catch (const std::system_error&) {
                decodePixels();
            }
            struct joiner {
                std::thread& thread;
                ~joiner() {
                    if (thread.joinable()) thread.join();
                }
            } joinAtLast{decoder};
            whileDecoding(promisedWidth, promisedHeight, promisedChannels);
        } else {
            decodePixels();
        }
        if (!decoded || !FreeImage_HasPixels(decoded.get())) return false;
        const bool ranOutOfFile = file.readNothing || (file.readShort && !accepted->readsAhead);
        const bool patchedDamage = messages > 0 && !accepted->warnsOnSoundFiles;
        if (ranOutOfFile || patchedDamage) return false;
        if (!fitsSide(decoded.get(), maxSide)) return false;

        // The header told the size; the decoded picture tells the layout
        // for certain (a palette's transparency, a BMP's unused fourth byte).
        plan = planLayout(decoded.get(), format);
        if (plan.channels == 0 || loadBytes(decoded.get(), plan, false, file.heldBytes()) > maxBytes) return false;
        standard = toStandardLayout(std::move(decoded), plan);
    }
    if (!standard || int(FreeImage_GetBPP(standard.get())) != plan.channels * 8) return false;
    out.reset();
    out.dib = standard.release();
    out.channelCount = plan.channels;
    return true;
}

bool ofDecodeImage(const std::string& path, int maxSide, ofDecodedImage& out, uint64_t maxBytes) {
    ofDecodedBitmap bitmap;
    if (!ofDecodeBitmap(path, maxSide, bitmap, maxBytes)) return false;
    ofDecodedImage result;
    if (!copyPixels(bitmap, result)) return false;
    out = std::move(result);
    return true;
}
