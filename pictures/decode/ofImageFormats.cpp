// The accepted image formats, how a file's format is recognised, and the
// decode to 8-bit grey, RGB or RGBA pixels in two steps: the header (size,
// layout and the bytes the load will hold, checked before anything big is
// allocated), then the pixels.
#include "ofImageFormats.h"
#include "ofPictureReaders.h"

#include "ofJpegHeader.h"
#include "ofJpegRows.h"
#include "ofPngRows.h"
#include "ofPictureFile.h"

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
    // Takes `fd` over (closed with this); only a regular file is read.
    explicit trackedFile(int fd) {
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

// ---------------------------------------------------------------------------
// The budget
// ---------------------------------------------------------------------------

// What a load holds at once (see ofMaxDecodedBytes): the decoder's bitmap
// (twice while a JPEG turns to its EXIF orientation), its converted copy,
// buffers of our own or of the decoder's, and the texture. The picture is
// handed to the program where the decoder put it, in shared memory, so the
// hand-over adds nothing (but for small pictures, copied: a few megabytes).
struct loadCost {
    uint64_t ownBuffers = 0;
    uint64_t decoded = 0;
    bool turnedCopy = false;
    uint64_t converted = 0;  ///< 0 when the decoded bitmap is already in the final layout
    uint64_t texture = 0;

    uint64_t total() const { return ownBuffers + decoded * (turnedCopy ? 2 : 1) + converted + texture; }
};

// A picture whose final layout is not yet known: the dearest case, a bitmap
// of `decodedBits` converted to RGBA.
loadCost worstCost(uint64_t width, uint64_t height, unsigned decodedBits) {
    loadCost cost;
    cost.decoded = ofBitmapBytes(width, height, decodedBits);
    cost.converted = ofBitmapBytes(width, height, 32);
    cost.texture = ofTextureBytes(width, height, 4);
    return cost;
}

// ---------------------------------------------------------------------------
// Checks and repairs before FreeImage reads a file
// ---------------------------------------------------------------------------

struct decodeLimits {
    int maxSide = 0;
    uint64_t maxBytes = 0;
    bool fits(uint64_t width, uint64_t height) const {
        return width > 0 && height > 0 && width <= uint64_t(maxSide) && height <= uint64_t(maxSide);
    }
};

// FreeImage allocates a GIF's first frame at its full size before decoding
// a single pixel, and reads no header alone: a damaged file of 30 bytes can
// ask for gigabytes. The logical screen and the first frame's size are read
// here instead (the screen descriptor, the colour table, extension blocks
// skipped, then the image descriptor); the larger of the two is charged to
// the budget as an 8-bit bitmap converted to RGBA.
bool prepareGif(trackedFile& file, const decodeLimits& limits, ofPicturePromise& promise) {
    unsigned char screen[13];
    if (!file.readAt(0, screen, sizeof screen)) return false;
    const unsigned screenWidth = ofLittleEndian16(screen + 6), screenHeight = ofLittleEndian16(screen + 8);
    if (screenWidth > unsigned(limits.maxSide) || screenHeight > unsigned(limits.maxSide)) return false;
    long at = sizeof screen + ((screen[10] & 0x80) ? 3L << ((screen[10] & 7) + 1) : 0);
    for (unsigned char introducer = 0, size = 0;; ++at) {
        if (!file.readAt(at++, &introducer, 1)) return false;
        if (introducer == ',') {
            unsigned char frame[9];  // left, top, width, height, flags
            if (!file.readAt(at, frame, sizeof frame)) return false;
            const unsigned width = ofLittleEndian16(frame + 4), height = ofLittleEndian16(frame + 6);
            if (width > unsigned(limits.maxSide) || height > unsigned(limits.maxSide)) return false;
            promise.loadBytes =
                std::max(worstCost(width, height, 8).total(), worstCost(screenWidth, screenHeight, 8).total());
            if (promise.loadBytes > limits.maxBytes) return false;
            // A first image that fills its screen is shown at its size (it
            // may turn out opaque: three channels); one that does not is
            // placed on the screen by our own reader, which tells its size.
            if (width == 0 || height == 0) return true;
            promise.width = int(width);
            promise.height = int(height);
            promise.channels = 4;
            return true;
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
// a file that holds every pixel of the picture; what a last packet holds past
// the last pixel is dropped, as other viewers do. Plain
// files are measured: FreeImage takes a short last read of a pixel row for a
// whole one. The file, its expanded copy and the decoded picture are charged
// to the budget before any of them is allocated.
bool prepareTga(trackedFile& file, const decodeLimits& limits, ofPicturePromise&) {
    unsigned char header[18];
    if (!file.readAt(0, header, sizeof header)) return false;
    const int imageType = header[2];
    const bool plain = imageType >= 1 && imageType <= 3, runLength = imageType >= 9 && imageType <= 11;
    if (!plain && !runLength) return true;  // no pixels, or a kind the reader refuses anyway
    const unsigned width = ofLittleEndian16(header + 12), height = ofLittleEndian16(header + 14);
    if (width > unsigned(limits.maxSide) || height > unsigned(limits.maxSide)) return false;
    const size_t pixelBytes = (header[16] + 7u) / 8u;
    if (pixelBytes == 0 || pixelBytes > 4) return false;
    const size_t colourMapBytes = header[1] == 1 ? ofLittleEndian16(header + 5) * ((header[7] + 7u) / 8u) : 0;
    const size_t dataStart = sizeof header + header[0] + colourMapBytes;
    const size_t pixels = size_t(width) * height, fileSize = size_t(file.size());
    if (plain) return dataStart + pixels * pixelBytes <= fileSize;
    const uint64_t expandedBytes = dataStart + uint64_t(pixels) * pixelBytes;
    loadCost cost = worstCost(width, height, unsigned(pixelBytes) * 8);
    cost.ownBuffers = fileSize + expandedBytes;
    if (cost.total() > limits.maxBytes) return false;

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
        const size_t count = std::min(size_t(packet & 0x7F) + 1, pixels - done);
        const size_t bytes = (packet & 0x80) ? pixelBytes : count * pixelBytes;
        if (bytes > fileSize - at) return false;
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

// The size comes from the frame header, read by us: FreeImage's own header
// read of a progressive JPEG already allocates every coefficient. Grey stays
// grey; colour and CMYK come out as RGB, turned to the EXIF orientation (a
// second bitmap while it turns, charged whether or not it is needed).
bool prepareJpeg(trackedFile& file, const decodeLimits& limits, ofPicturePromise& promise) {
    ofJpegHeader jpeg;
    auto readAt = [&](uint64_t offset, void* buffer, size_t count) {
        return offset <= uint64_t(file.size()) && file.readAt(long(offset), buffer, count);
    };
    if (!ofReadJpegHeader(readAt, jpeg) || !limits.fits(uint64_t(jpeg.width), uint64_t(jpeg.height))) return false;
    const int channels = jpeg.components == 1 ? 1 : jpeg.components == 3 || jpeg.components == 4 ? 3 : 0;
    if (channels == 0) return false;
    const uint64_t w = uint64_t(jpeg.width), h = uint64_t(jpeg.height);
    loadCost cost;
    cost.ownBuffers = jpeg.coefficientBytes();
    cost.decoded = ofBitmapBytes(w, h, jpeg.components == 4 ? 32 : unsigned(channels) * 8);
    cost.turnedCopy = true;
    cost.converted = jpeg.components == 4 ? ofBitmapBytes(w, h, 24) : 0;
    cost.texture = ofTextureBytes(w, h, channels);
    promise.loadBytes = cost.total();
    if (promise.loadBytes > limits.maxBytes) return false;
    promise.width = jpeg.turnsSideways() ? jpeg.height : jpeg.width;
    promise.height = jpeg.turnsSideways() ? jpeg.width : jpeg.height;
    promise.channels = channels;
    // libjpeg gives the rows of a baseline picture of one or three
    // components in their final place when EXIF leaves it as stored (a
    // progressive one gives no row before its last scan; CMYK needs a
    // conversion; a turned one moves every row).
    promise.rowsInOrder = !jpeg.progressive && jpeg.orientation == 1 && (jpeg.components == 1 || jpeg.components == 3);
    return true;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

struct acceptedFormat {
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    int loadFlags = 0;
    // libjpeg fills a fixed-size buffer, so its last read of a complete
    // file comes back short; it runs out of file only when a read brings
    // nothing.
    bool readsAhead = false;
    // libjpeg warns about oddities it repairs that are common in complete,
    // sound camera files; other readers only complain about real damage.
    bool warnsOnSoundFiles = false;
    // Checks (and repairs) of our own where FreeImage's reader is not to be
    // trusted with the file as it is; false refuses the file. Where the check
    // reads the size itself it fills `promise` (its width set).
    bool (*prepare)(trackedFile& file, const decodeLimits& limits, ofPicturePromise& promise) = nullptr;
    // FreeImage turns a JPEG to its EXIF orientation into a second bitmap of
    // the same size before freeing the first.
    bool turnedCopy = false;
};

acceptedFormat readAsIs(FREE_IMAGE_FORMAT format) {
    acceptedFormat accepted;
    accepted.format = format;
    return accepted;
}

acceptedFormat checkedFirst(FREE_IMAGE_FORMAT format, bool (*prepare)(trackedFile&, const decodeLimits&, ofPicturePromise&)) {
    acceptedFormat accepted = readAsIs(format);
    accepted.prepare = prepare;
    return accepted;
}

acceptedFormat jpegFormat() {
    acceptedFormat jpeg = checkedFirst(FIF_JPEG, prepareJpeg);
    jpeg.loadFlags = JPEG_EXIFROTATE;
    jpeg.readsAhead = true;
    jpeg.warnsOnSoundFiles = true;
    jpeg.turnedCopy = true;
    return jpeg;
}

const acceptedFormat acceptedFormats[] = {
    readAsIs(FIF_PNG),
    jpegFormat(),
    readAsIs(FIF_BMP),
    checkedFirst(FIF_GIF, prepareGif),
    readAsIs(FIF_TIFF),
    checkedFirst(FIF_TARGA, prepareTga),
    readAsIs(FIF_WEBP),
    readAsIs(FIF_PBM),
    readAsIs(FIF_PBMRAW),
    readAsIs(FIF_PGM),
    readAsIs(FIF_PGMRAW),
    readAsIs(FIF_PPM),
    readAsIs(FIF_PPMRAW),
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
// `ownBytes` are buffers of our own.
uint64_t loadBytes(FIBITMAP* dib, const layoutPlan& plan, bool turnedCopy, uint64_t ownBytes) {
    const uint64_t w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    loadCost cost;
    cost.ownBuffers = ownBytes;
    cost.decoded = uint64_t(FreeImage_GetPitch(dib)) * h;
    cost.turnedCopy = turnedCopy;
    cost.converted = plan.converts ? ofBitmapBytes(w, h, unsigned(plan.channels) * 8) : 0;
    cost.texture = ofTextureBytes(w, h, plan.channels);
    return cost.total();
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
// Decoding, step by step
// ---------------------------------------------------------------------------

struct ofPictureDecode::state {
    std::unique_ptr<trackedFile> file;
    const acceptedFormat* accepted = nullptr;
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    // Our own reader, for the forms FreeImage refuses or reads unlike other
    // viewers (ofPictureReaders.h); null when FreeImage reads the file.
    const ofPictureReader* ownReader = nullptr;
    decodeLimits limits;
    ofPicturePromise promise;

    ofPictureSource source() { return {file->io(), file->handle(), uint64_t(file->size())}; }
};

ofPictureDecode::ofPictureDecode() : s(new state) {}
ofPictureDecode::~ofPictureDecode() = default;

const ofPicturePromise& ofPictureDecode::promise() const { return s->promise; }

namespace {

// The format by content, and FreeImage's reader for it among the accepted.
bool recognise(trackedFile& file, const std::string& name, FREE_IMAGE_FORMAT& format, const acceptedFormat*& accepted) {
    format = detect(file, name);
    accepted = findAccepted(format);
    return accepted && FreeImage_FIFSupportsReading(format);
}

// The size and layout from FreeImage's header-only read, for readers that
// offer one and need no check of ours first.
bool promiseFromHeader(trackedFile& file, FREE_IMAGE_FORMAT format, const acceptedFormat& accepted,
                       ofPicturePromise& promise) {
    if (!FreeImage_FIFSupportsNoPixels(format) || !file.rewind()) return false;
    dibPtr header(FreeImage_LoadFromHandle(format, file.io(), file.handle(), accepted.loadFlags | FIF_LOAD_NOPIXELS));
    if (!header) return false;
    const layoutPlan expected = planLayout(header.get(), format);
    if (expected.channels == 0) return false;
    promise.width = int(FreeImage_GetWidth(header.get()));
    promise.height = int(FreeImage_GetHeight(header.get()));
    promise.channels = expected.channels;
    promise.loadBytes = loadBytes(header.get(), expected, accepted.turnedCopy, file.heldBytes());
    return true;
}

// The decoder's own word on how the read went: a reader that ran out of
// file, or complained yet returned a picture, has patched over damage.
bool readCleanly(const trackedFile& file, const acceptedFormat& accepted) {
    const bool ranOutOfFile = file.readNothing || (file.readShort && !accepted.readsAhead);
    const bool patchedDamage = decoderMessages > 0 && !accepted.warnsOnSoundFiles;
    return !ranOutOfFile && !patchedDamage;
}

// The decoded picture is the promised one, or the promised one turned a
// quarter (an EXIF turn the header did not tell).
bool keepsPromise(FIBITMAP* dib, const ofPicturePromise& promise) {
    const int w = int(FreeImage_GetWidth(dib)), h = int(FreeImage_GetHeight(dib));
    return (w == promise.width && h == promise.height) || (w == promise.height && h == promise.width);
}

}  // namespace

bool ofPictureDecode::readHeader(int fd, const std::string& name, int maxSide, uint64_t maxBytes) {
    s.reset(new state);
    if (maxSide <= 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    quietDecoders();
    s->limits.maxSide = maxSide;
    s->limits.maxBytes = maxBytes;
    s->file.reset(new trackedFile(fd));
    trackedFile& file = *s->file;
    if (!file.isOpen() || !recognise(file, name, s->format, s->accepted)) return false;

    // Refuse pictures the card cannot hold, or that would take more memory
    // than the budget, before decoding their pixels.
    // A format's own check may tell the promise already (its width set),
    // so that FreeImage's header read is not needed, or not to be trusted.
    ofPicturePromise promise;
    if (s->accepted->prepare && !s->accepted->prepare(file, s->limits, promise)) return false;
    s->ownReader = ofPictureReaderFor(s->format, s->source());
    if (s->ownReader) {
        if (!s->ownReader->readHeader(s->source(), promise)) return false;
        promise.loadBytes += file.heldBytes();
    } else if (promise.width == 0 && !promiseFromHeader(file, s->format, *s->accepted, promise)) {
        return false;
    }
    if (!s->limits.fits(uint64_t(promise.width), uint64_t(promise.height)) || promise.loadBytes > maxBytes)
        return false;
    if (s->format == FIF_PNG && !s->ownReader) promise.rowsInOrder = ofPngDecodesRowByRow(s->source());
    s->promise = promise;
    return true;
}

bool ofPictureDecode::decodesRowByRow() const { return s->file && s->promise.width > 0 && s->promise.rowsInOrder; }

bool ofPictureDecode::decodeRows(unsigned char* top, size_t stride, const std::function<bool(int)>& rowsDone) {
    if (!decodesRowByRow()) return false;
    std::unique_ptr<trackedFile> file = std::move(s->file);  // once
    ofRowTarget target;
    target.top = top;
    target.stride = stride;
    target.width = s->promise.width;
    target.height = s->promise.height;
    target.channels = s->promise.channels;
    target.blueFirst = ofDecodedBitmap::blueFirst();
    const ofPictureSource source = {file->io(), file->handle(), uint64_t(file->size())};
    if (!file->rewind()) return false;
    return s->format == FIF_JPEG ? ofDecodeJpegRows(source, target, rowsDone) : ofDecodePngRows(source, target, rowsDone);
}

bool ofPictureDecode::decodePixels(ofDecodedBitmap& out) {
    if (!s->file || s->promise.width == 0) return false;
    const ofPictureSource source = s->source();
    std::unique_ptr<trackedFile> file = std::move(s->file);  // closed, and its copies freed, once decoded
    const acceptedFormat& accepted = *s->accepted;
    if (!file->rewind()) return false;
    decoderMessages = 0;
    dibPtr decoded(s->ownReader ? s->ownReader->decode(source)
                                : FreeImage_LoadFromHandle(s->format, file->io(), file->handle(), accepted.loadFlags));
    if (!decoded || !FreeImage_HasPixels(decoded.get()) || !readCleanly(*file, accepted)) return false;
    if (!fitsSide(decoded.get(), s->limits.maxSide) || !keepsPromise(decoded.get(), s->promise)) return false;

    // The header told the size; the decoded picture tells the layout for
    // certain (a palette's transparency, a BMP's unused fourth byte).
    const layoutPlan plan = planLayout(decoded.get(), s->format);
    if (plan.channels == 0 || loadBytes(decoded.get(), plan, false, file->heldBytes()) > s->limits.maxBytes)
        return false;
    file.reset();
    dibPtr standard = toStandardLayout(std::move(decoded), plan);
    if (!standard || int(FreeImage_GetBPP(standard.get())) != plan.channels * 8) return false;
    out.reset();
    out.dib = standard.release();
    out.channelCount = plan.channels;
    return true;
}

// ---------------------------------------------------------------------------
// Decoding in this process
// ---------------------------------------------------------------------------

void ofPrepareDecoding() { quietDecoders(); }

bool ofDecodeBitmap(const std::string& path, int maxSide, ofDecodedBitmap& out, uint64_t maxBytes,
                    const ofWhileDecoding& whileDecoding) {
    ofPictureDecode decode;
    if (!decode.readHeader(ofOpenPictureFile(path), path, maxSide, maxBytes)) return false;
    ofDecodedBitmap decoded;
    bool ok = false;
    auto decodePixels = [&] { ok = decode.decodePixels(decoded); };
    if (whileDecoding) {
        // The decoder touches nothing the calling thread uses meanwhile
        // (the decode and its bitmap are its own until the join), and
        // FreeImage is called from one thread at a time.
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
        const ofPicturePromise& promise = decode.promise();
        whileDecoding(promise.width, promise.height, promise.channels);
    } else {
        decodePixels();
    }
    if (!ok) return false;
    out = std::move(decoded);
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
