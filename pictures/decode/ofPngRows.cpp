// libpng, reading through the decoder's handle, its errors returning here.
#include "ofPngRows.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Walks a PNG's chunks to tell whether its rows can go straight into the caller's memory, has
// libpng decode them there, and can inflate the embedded colour profile. The chunk walks read at
// absolute offsets, while libpng reads on from the handle's position, so the decode seeks to the
// start first. It checks size, depth, channels, interlacing and tRNS again but not the
// colour-space chunks, which only ofPngDecodesRowByRow turns down. An error inside libpng jumps
// back to ofDecodePngRows, which frees the structures and returns false.
uint32_t bigEndian32(const unsigned char* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

struct readState {
    const ofReaderInput* file = nullptr;
    bool endedEarly = false;  ///< a read found the end of the file
};

void readBytes(png_structp png, png_bytep buffer, size_t count) {
    readState* state = static_cast<readState*>(png_get_io_ptr(png));
    const ofReaderInput& file = *state->file;
    size_t got = 0;
    while (got < count) {
        const size_t step = count - got < (size_t(1) << 30) ? count - got : size_t(1) << 30;
        const unsigned read = file.io->read_proc(buffer + got, 1, unsigned(step), file.handle);
        if (read == 0) {
            state->endedEarly = true;
            png_error(png, "the file ends early");
        }
        got += read;
    }
}

// libpng requires that an error handler never returns. The jump skips the frames in between, so
// decodeRows and readBytes must hold no local that needs a destructor.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Warnings (damage libpng works around, such as a broken checksum of a
// chunk the pixels do not need) are taken as FreeImage's reader takes them:
// not printed, not fatal.
void ignoreWarning(png_structp, png_const_charp) {}

// The decode; libpng jumps back into the caller's frame on an error.
bool decodeRows(png_structp png, png_infop info, const ofRowTarget& target,
                const ofRowsDone& rowsDone) {
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    // Palette and grey-with-alpha pictures get 0, which matches no target and so fails the next
    // check.
    const int channels = colourType == PNG_COLOR_TYPE_GRAY ? 1 : colourType == PNG_COLOR_TYPE_RGB ? 3
                         : colourType == PNG_COLOR_TYPE_RGB_ALPHA                                ? 4
                                                                                                 : 0;
    if (int(width) != target.width || int(height) != target.height || depth != 8 || channels != target.channels ||
        interlace != PNG_INTERLACE_NONE || png_get_valid(png, info, PNG_INFO_tRNS))
        return false;
    // Must come before png_read_update_info, which settles the row format that the size check
    // below relies on.
    if (channels > 1 && target.blueFirst) png_set_bgr(png);
    png_read_update_info(png, info);
    // png_read_row writes this many bytes without knowing the target's size: 100 RGB pixels must
    // give exactly 300.
    if (png_get_rowbytes(png, info) != size_t(target.width) * size_t(channels)) return false;
    for (int y = 0; y < target.height; ++y) {
        png_read_row(png, target.top + target.stride * size_t(y), nullptr);
        // The callback gets the count of finished rows, not an index; false from it stops the
        // decode.
        if (rowsDone && !rowsDone(y + 1)) return false;
    }
    // To the end chunk, as FreeImage reads it: a file cut after its pixels
    // is still a damaged file.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool ofPngDecodesRowByRow(const ofReaderInput& source) {
    unsigned char start[8 + 8 + 13];  // the signature, then IHDR's length, type and data
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!source.readAt(0, start, sizeof start) || std::memcmp(start, signature, 8) != 0 ||
        std::memcmp(start + 12, "IHDR", 4) != 0 || bigEndian32(start + 8) != 13)
        return false;
    const unsigned char depth = start[16 + 8], colourType = start[16 + 9], interlace = start[16 + 12];
    if (depth != 8 || (colourType != 0 && colourType != 2 && colourType != 6) || interlace != 0) return false;
    // The chunks up to the first IDAT: none that would change the pixels.
    uint64_t at = 8 + 8 + 13 + 4;
    for (int chunks = 0; chunks < 4096; ++chunks) {
        unsigned char head[8];
        if (!source.readAt(at, head, sizeof head)) return false;
        const char* type = reinterpret_cast<const char*>(head + 4);
        if (std::memcmp(type, "IDAT", 4) == 0) return true;
        for (const char* applied : {"tRNS", "gAMA", "sRGB", "iCCP", "cHRM", "sBIT", "cICP"})
            if (std::memcmp(type, applied, 4) == 0) return false;
        at += 8 + uint64_t(bigEndian32(head)) + 4;
        if (at > source.size) return false;
    }
    return false;
}

bool ofDecodePngRows(const ofReaderInput& source, const ofRowTarget& target, const ofRowsDone& rowsDone,
                     bool* endedEarly) {
    if (endedEarly) *endedEarly = false;
    if (!source.io || !target.top || target.width < 1 || target.height < 1 ||
        (target.channels != 1 && target.channels != 3 && target.channels != 4) ||
        target.stride < size_t(target.width) * size_t(target.channels))
        return false;
    if (source.io->seek_proc(source.handle, 0, SEEK_SET) != 0) return false;
    readState state;
    state.file = &source;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, fail, ignoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (endedEarly) *endedEarly = state.endedEarly;
        return false;
    }
    png_set_read_fn(png, &state, readBytes);
    const bool ok = decodeRows(png, info, target, rowsDone);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool ofReadPngProfile(const ofReaderInput& source, std::vector<unsigned char>& profile) try {
    constexpr uint32_t maxChunkBytes = uint32_t(1) << 24, maxProfileBytes = uint32_t(1) << 24;
    uint64_t at = 8;  // past the signature
    for (int chunks = 0; chunks < 4096; ++chunks) {
        unsigned char head[8];
        if (!source.readAt(at, head, sizeof head)) return false;
        const uint32_t length = bigEndian32(head);
        const char* type = reinterpret_cast<const char*>(head + 4);
        if (std::memcmp(type, "IDAT", 4) == 0 || length > maxChunkBytes) return false;
        if (std::memcmp(type, "iCCP", 4) != 0) {
            at += 8 + uint64_t(length) + 4;
            continue;
        }
        // A name of 1 to 79 bytes, its NUL, the method (0: zlib), the stream.
        std::vector<unsigned char> chunk(length);
        if (!source.readAt(at + 8, chunk.data(), chunk.size())) return false;
        const auto nul = std::find(chunk.begin(), chunk.end(), 0);
        if (nul == chunk.end() || nul - chunk.begin() > 79 || chunk.end() - nul < 2 || nul[1] != 0) return false;
        z_stream stream = {};
        if (inflateInit(&stream) != Z_OK) return false;
        stream.next_in = &*nul + 2;
        stream.avail_in = uInt(chunk.end() - nul - 2);
        std::vector<unsigned char> out;
        int status = Z_OK;
        while (status == Z_OK && out.size() < maxProfileBytes) {
            const size_t done = out.size();
            out.resize(done + 65536);
            stream.next_out = out.data() + done;
            stream.avail_out = 65536;
            status = inflate(&stream, Z_NO_FLUSH);
            out.resize(done + 65536 - stream.avail_out);
        }
        inflateEnd(&stream);
        if (status != Z_STREAM_END) return false;
        profile = std::move(out);
        return true;
    }
    return false;
} catch (const std::bad_alloc&) {
    return false;
}
