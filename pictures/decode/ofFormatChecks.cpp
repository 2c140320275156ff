// The accepted formats and the checks of our own before FreeImage reads a file.
#include "ofFormatChecks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "ofJpegHeader.h"
#include "ofPictureReaders.h"

ofLoadCost ofWorstCost(uint64_t width, uint64_t height, unsigned decodedBits) {
    ofLoadCost cost;
    cost.decoded = ofBitmapBytes(width, height, decodedBits);
    cost.converted = ofBitmapBytes(width, height, 32);
    cost.texture = ofTextureBytes(width, height, 4);
    return cost;
}

ofPictureResult ofDecodeLimits::sidesFit(uint64_t width, uint64_t height) const {
    if (width == 0 || height == 0) return ofPictureResult::damaged("its header gives it no size");
    return neitherSideOver(width, height);
}

ofPictureResult ofDecodeLimits::neitherSideOver(uint64_t width, uint64_t height) const {
    if (width <= uint64_t(maxSide) && height <= uint64_t(maxSide)) return {};
    return ofPictureResult::tooLargeASide(width, height, uint64_t(maxSide));
}

ofPictureResult ofDecodeLimits::bytesFit(uint64_t width, uint64_t height, uint64_t bytes) const {
    if (bytes <= maxBytes) return {};
    return ofPictureResult::tooLargeForMemory(width, height, bytes, maxBytes);
}

namespace {

// An icon's whole header: FreeImage takes any file that starts 00 00 01 00
// for one, a TGA among them. The directory of its pictures must lie in the
// file, and each picture too.
bool wholeIconHeader(ofTrackedFile& file) {
    unsigned char head[6];
    if (!file.readAt(0, head, sizeof head)) return false;
    const uint32_t count = ofLittleEndian16(head + 4);
    const uint64_t directoryEnd = 6 + uint64_t(count) * 16, size = uint64_t(std::max(0L, file.size()));
    if (count == 0 || directoryEnd > size) return false;
    std::vector<unsigned char> directory(size_t(count) * 16);
    if (!file.readAt(6, directory.data(), directory.size())) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* entry = &directory[size_t(i) * 16];
        const uint64_t bytes = ofLittleEndian32(entry + 8), offset = ofLittleEndian32(entry + 12);
        if (bytes == 0 || offset < directoryEnd || offset > size || bytes > size - offset) return false;
    }
    return true;
}

}  // namespace

FREE_IMAGE_FORMAT ofDetectFormat(ofTrackedFile& file, const std::string& name, bool* byName) {
    if (byName) *byName = false;
    if (!file.rewind()) return FIF_UNKNOWN;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(file.io(), file.handle(), 0);
    if (format == FIF_ICO && !wholeIconHeader(file)) format = FIF_UNKNOWN;
    if (format != FIF_UNKNOWN) return format;
    if (byName) *byName = true;
    return FreeImage_GetFIFFromFilename(name.c_str());
}

namespace {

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
ofPictureResult prepareTga(ofTrackedFile& file, const ofDecodeLimits& limits, ofPicturePromise&) {
    unsigned char header[18];
    if (!file.readAt(0, header, sizeof header)) return ofPictureResult::damaged("the file ends inside its header");
    const int imageType = header[2];
    const bool plain = imageType >= 1 && imageType <= 3, runLength = imageType >= 9 && imageType <= 11;
    if (!plain && !runLength) return {};  // no pixels, or a kind the reader refuses anyway
    if (header[1] > 1) return ofPictureResult::damaged("its colour map type is " + std::to_string(header[1]));
    limits.formatShown = true;
    const bool colourMapped = imageType == 1 || imageType == 9;
    if (colourMapped && header[1] != 1) return ofPictureResult::damaged("it is colour-mapped but has no colour map");
    const unsigned width = ofLittleEndian16(header + 12), height = ofLittleEndian16(header + 14);
    if (const ofPictureResult fit = limits.neitherSideOver(width, height); !fit) return fit;
    const size_t pixelBytes = (header[16] + 7u) / 8u;
    if (pixelBytes == 0 || pixelBytes > 4) return ofPictureResult::damaged("its header gives " + std::to_string(header[16]) + " bits a pixel");
    const size_t dataStart = size_t(ofTgaDataStart(header));
    const size_t pixels = size_t(width) * height, fileSize = size_t(file.size());
    if (plain && dataStart + pixels * pixelBytes > fileSize)
        return ofPictureResult::damaged("the file ends early, at byte " + std::to_string(fileSize) + " of " +
                              std::to_string(dataStart + pixels * pixelBytes));
    if (plain) return {};
    const uint64_t expandedBytes = dataStart + uint64_t(pixels) * pixelBytes;
    ofLoadCost cost = ofWorstCost(width, height, unsigned(pixelBytes) * 8);
    cost.ownBuffers = fileSize + expandedBytes;
    if (const ofPictureResult fit = limits.bytesFit(width, height, cost.total()); !fit) return fit;

    std::vector<unsigned char> packed, expanded;
    try {
        packed.resize(fileSize);
        expanded.reserve(dataStart + pixels * pixelBytes);
    } catch (const std::bad_alloc&) {
        return limits.bytesFit(width, height, limits.maxBytes + 1);
    }
    if (!file.readAt(0, packed.data(), fileSize) || dataStart > fileSize)
        return ofPictureResult::damaged("the file ends before its pixels");
    expanded.assign(packed.begin(), packed.begin() + long(dataStart));
    expanded[2] = BYTE(imageType - 8);  // the same kind, not run-length encoded
    size_t at = dataStart;
    for (size_t done = 0; done < pixels;) {
        if (at >= fileSize) return ofPictureResult::damaged("the file ends early, at byte " + std::to_string(fileSize));
        const unsigned char packet = packed[at++];
        const size_t count = std::min(size_t(packet & 0x7F) + 1, pixels - done);
        const size_t bytes = (packet & 0x80) ? pixelBytes : count * pixelBytes;
        if (bytes > fileSize - at) return ofPictureResult::damaged("the file ends early, at byte " + std::to_string(fileSize));
        if (packet & 0x80) {
            for (size_t i = 0; i < count; ++i) expanded.insert(expanded.end(), &packed[at], &packed[at] + pixelBytes);
        } else {
            expanded.insert(expanded.end(), &packed[at], &packed[at] + bytes);
        }
        at += bytes;
        done += count;
    }
    file.replaceWith(std::move(expanded));
    return {};
}

// The size comes from the frame header, read by us: FreeImage's own header
// read of a progressive JPEG already allocates every coefficient. Grey stays
// grey; colour and CMYK come out as RGB, turned to the EXIF orientation (a
// second bitmap while it turns, charged whether or not it is needed).
ofPictureResult prepareJpeg(ofTrackedFile& file, const ofDecodeLimits& limits, ofPicturePromise& promise) {
    ofJpegHeader jpeg;
    auto readAt = [&](uint64_t offset, void* buffer, size_t count) {
        return offset <= uint64_t(file.size()) && file.readAt(long(offset), buffer, count);
    };
    if (!ofReadJpegHeader(readAt, jpeg))
        return ofPictureResult::damaged("the file ends or breaks before its frame header, or the frame gives no size");
    if (const ofPictureResult fit = limits.sidesFit(uint64_t(jpeg.width), uint64_t(jpeg.height)); !fit) return fit;
    const int channels = jpeg.components == 1 ? 1 : jpeg.components == 3 || jpeg.components == 4 ? 3 : 0;
    if (channels == 0) return ofPictureResult::damaged("its frame has " + std::to_string(jpeg.components) + " components");
    const uint64_t w = uint64_t(jpeg.width), h = uint64_t(jpeg.height);
    ofLoadCost cost;
    cost.ownBuffers = jpeg.coefficientBytes();
    cost.decoded = ofBitmapBytes(w, h, jpeg.components == 4 ? 32 : unsigned(channels) * 8);
    cost.turnedCopy = true;
    cost.converted = jpeg.components == 4 ? ofBitmapBytes(w, h, 24) : 0;
    cost.texture = ofTextureBytes(w, h, channels);
    promise.loadBytes = cost.total();
    if (const ofPictureResult fit = limits.bytesFit(w, h, promise.loadBytes); !fit) return fit;
    promise.width = jpeg.turnsSideways() ? jpeg.height : jpeg.width;
    promise.height = jpeg.turnsSideways() ? jpeg.width : jpeg.height;
    promise.channels = channels;
    // libjpeg gives the rows of a baseline picture of one or three
    // components in their final place when EXIF leaves it as stored (a
    // progressive one gives no row before its last scan; CMYK needs a
    // conversion; a turned one moves every row).
    promise.rowsInOrder = !jpeg.progressive && jpeg.orientation == 1 && (jpeg.components == 1 || jpeg.components == 3);
    return {};
}

// A PNG's size from its header chunk, read by us, so that a header claiming
// a picture past the limits is refused before FreeImage reads it (its own
// header read then tells the exact layout). Charged here only what any
// layout of it holds at least: the bitmap at the file's own depth and a
// texture of a byte a texel.
ofPictureResult preparePng(ofTrackedFile& file, const ofDecodeLimits& limits, ofPicturePromise&) {
    unsigned char start[8 + 8 + 13];  // the signature, then IHDR's length, type and data
    if (!file.readAt(0, start, sizeof start) || std::memcmp(start + 12, "IHDR", 4) != 0)
        return ofPictureResult::damaged("the file ends or breaks before its header chunk");
    auto big32 = [&](int at) {
        return uint32_t(start[at]) << 24 | uint32_t(start[at + 1]) << 16 | uint32_t(start[at + 2]) << 8 | start[at + 3];
    };
    const uint64_t width = big32(16), height = big32(20);
    const unsigned depth = start[24], colourType = start[25];
    const unsigned samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    if (const ofPictureResult fit = limits.sidesFit(width, height); !fit) return fit;
    return limits.bytesFit(width, height, ofBitmapBytes(width, height, samples * depth) + width * height);
}

// Samples above the file's largest value wrap around in FreeImage's reader
// (816 of 255 shows as 48): a file that holds one is damaged. Text samples
// (P2, P3) from `at` on, or binary ones after the one whitespace byte that
// ends the header; binary files of 255 or 65535 hold none above.
ofPictureResult samplesWithin(ofTrackedFile& file, bool text, long at, uint32_t maxValue) {
    if (!text && (maxValue == 255 || maxValue == 65535)) return {};
    const bool wide = maxValue > 255;
    const long size = file.size();
    long offset = text ? at : at + 1;
    std::vector<unsigned char> chunk(size_t(1) << 16);
    uint32_t value = 0;
    int digits = 0;
    bool comment = false;
    auto over = [&](uint32_t sample) {
        return ofPictureResult::damaged("a sample is " + std::to_string(sample) + ", above its largest value " +
                              std::to_string(maxValue));
    };
    for (bool odd = false; offset < size;) {
        const size_t count = size_t(std::min<long>(long(chunk.size()), size - offset));
        if (!file.readAt(offset, chunk.data(), count)) return ofPictureResult::damaged("the file cannot be read to its end");
        offset += long(count);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char byte = chunk[i];
            if (!text) {
                // 16-bit samples are big-endian pairs; a pair may span two chunks.
                if (!wide) {
                    if (byte > maxValue) return over(byte);
                } else if ((odd = !odd)) {
                    value = byte;
                } else if ((value = value << 8 | byte) > maxValue) {
                    return over(value);
                }
                continue;
            }
            if (comment) {
                comment = byte != '\n' && byte != '\r';
            } else if (byte >= '0' && byte <= '9') {
                if (++digits > 5) return ofPictureResult::damaged("a sample has more than five digits");
                value = value * 10 + uint32_t(byte - '0');
            } else {
                if (digits > 0 && value > maxValue) return over(value);
                digits = 0;
                value = 0;
                comment = byte == '#';
            }
        }
    }
    if (text && digits > 0 && value > maxValue) return over(value);
    return {};
}

// A file's bytes one at a time from the start, read a chunk at a time: a
// header of comments megabytes long costs a read call a chunk, not one (and
// a seek) a byte.
class sequentialBytes {
public:
    explicit sequentialBytes(ofTrackedFile& file) : file(file), chunk(size_t(1) << 16) {}
    /// The byte at `offset`; false past the file's end or when it cannot be read.
    bool at(long offset, unsigned char& byte) {
        if (offset < start || offset >= start + long(filled)) {
            const long left = file.size() - offset;
            if (offset < 0 || left <= 0) return false;
            const size_t count = size_t(std::min<long>(long(chunk.size()), left));
            if (!file.readAt(offset, chunk.data(), count)) return false;
            start = offset;
            filled = count;
        }
        byte = chunk[size_t(offset - start)];
        return true;
    }
    /// The offset of the first line end ('\n' or '\r') from `offset` on,
    /// searched a chunk at a time; false when the file ends first.
    bool lineEnd(long offset, long& end) {
        for (unsigned char byte = 0; at(offset, byte);) {
            const unsigned char* from = chunk.data() + (offset - start);
            const size_t left = filled - size_t(offset - start);
            const void* newline = std::memchr(from, '\n', left);
            const void* ret = std::memchr(from, '\r', newline ? size_t(static_cast<const unsigned char*>(newline) - from) : left);
            if (const void* found = ret ? ret : newline) {
                end = offset + long(static_cast<const unsigned char*>(found) - from);
                return true;
            }
            offset += long(left);
        }
        return false;
    }

private:
    ofTrackedFile& file;
    std::vector<unsigned char> chunk;
    long start = 0;
    size_t filled = 0;
};

// FreeImage's PBM/PGM/PPM reader reads each header number into an int
// without a bound: a number of many digits overflows it, and a PBM of "P4"
// and a 32-digit width crashes the reader. No side the decoder takes and no
// maximum sample value (at most 65535) needs more than five digits, so the
// header is read here first and a longer number refuses the file.
ofPictureResult prepareNetpbm(ofTrackedFile& file, const ofDecodeLimits& limits, ofPicturePromise&) {
    unsigned char magic[2];
    if (!file.readAt(0, magic, sizeof magic) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return ofPictureResult::damaged("its header is not of PBM, PGM or PPM");
    sequentialBytes header(file);
    const bool bitmap = magic[1] == '1' || magic[1] == '4';
    constexpr int maxDigits = 5;
    long at = 2;
    unsigned char byte = 0;
    uint32_t sides[2] = {0, 0}, maxValue = 0;
    for (int number = 0; number < (bitmap ? 2 : 3); ++number) {
        // Whitespace and comments (from '#' to the end of the line) first.
        for (;;) {
            if (!header.at(at, byte)) return ofPictureResult::damaged("the file ends inside its header");
            if (byte == '#') {
                if (!header.lineEnd(at, at)) return ofPictureResult::damaged("the file ends inside its header");
            } else if (byte != ' ' && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\v' && byte != '\f') {
                break;
            }
            ++at;
        }
        uint32_t value = 0;
        int digits = 0;
        while (byte >= '0' && byte <= '9') {
            if (++digits > maxDigits) return ofPictureResult::damaged("its header holds a number of more than five digits");
            value = value * 10 + uint32_t(byte - '0');
            if (!header.at(++at, byte)) break;  // the reader finds the end itself
        }
        if (digits == 0) return ofPictureResult::damaged("its header lacks a number");
        if (number == 2 && (value == 0 || value > 65535))
            return ofPictureResult::damaged("its header gives the largest sample as " + std::to_string(value));
        if (number < 2) sides[number] = value;
        else maxValue = value;
    }
    if (const ofPictureResult fit = limits.sidesFit(sides[0], sides[1]); !fit) return fit;
    return bitmap ? ofPictureResult() : samplesWithin(file, magic[1] == '2' || magic[1] == '3', at, maxValue);
}

ofAcceptedFormat readAsIs(FREE_IMAGE_FORMAT format) {
    ofAcceptedFormat accepted;
    accepted.format = format;
    return accepted;
}

ofAcceptedFormat checkedFirst(FREE_IMAGE_FORMAT format, ofFormatCheck prepare) {
    ofAcceptedFormat accepted = readAsIs(format);
    accepted.prepare = prepare;
    return accepted;
}

ofAcceptedFormat jpegFormat() {
    ofAcceptedFormat jpeg = checkedFirst(FIF_JPEG, prepareJpeg);
    // Without JPEG_ACCURATE FreeImage asks libjpeg for its fast transform
    // and blocky chroma; with it, for libjpeg's defaults, as the rows are
    // decoded (ofJpegRows.cpp) and as other viewers decode.
    jpeg.loadFlags = JPEG_EXIFROTATE | JPEG_ACCURATE;
    jpeg.readsAhead = true;
    jpeg.warnsOnSoundFiles = true;
    jpeg.turnedCopy = true;
    return jpeg;
}

ofAcceptedFormat pngFormat() {
    ofAcceptedFormat png = checkedFirst(FIF_PNG, preparePng);
    png.loadFlags = PNG_IGNOREGAMMA;  // the colour chunks are applied by us, in their order (ofPngColour.h)
    return png;
}

const ofAcceptedFormat acceptedFormats[] = {
    pngFormat(),
    jpegFormat(),
    readAsIs(FIF_BMP),
    readAsIs(FIF_GIF),  // read by ofGifReader
    readAsIs(FIF_TIFF),
    checkedFirst(FIF_TARGA, prepareTga),
    readAsIs(FIF_WEBP),
    checkedFirst(FIF_PBM, prepareNetpbm),
    checkedFirst(FIF_PBMRAW, prepareNetpbm),
    checkedFirst(FIF_PGM, prepareNetpbm),
    checkedFirst(FIF_PGMRAW, prepareNetpbm),
    checkedFirst(FIF_PPM, prepareNetpbm),
    checkedFirst(FIF_PPMRAW, prepareNetpbm),
};

}  // namespace

const ofAcceptedFormat* ofFindAcceptedFormat(int format) {
    for (const ofAcceptedFormat& accepted : acceptedFormats)
        if (accepted.format == format) return &accepted;
    return nullptr;
}
