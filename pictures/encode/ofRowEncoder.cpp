// The row encoders: libjpeg's scanline writer, our PNG stream, and FreeImage
// for the rest, each writing into the file's descriptor.
#include "ofRowEncoder.h"

#include <FreeImage.h>
#include <jpeglib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "ofAtomicFile.h"
#include "ofImageSave.h"
#include "ofPngEncoder.h"

namespace {

const char* const outOfMemory = "not enough memory for the picture";

// --- JPEG -------------------------------------------------------------------

// libjpeg reports failures by a jump out of its call, never by ending the
// process; its messages are kept for the reason.
struct jpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFailed(j_common_ptr info) {
    auto* errors = reinterpret_cast<jpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// The file's bytes leave through a buffer of this size.
constexpr size_t jpegBufferBytes = size_t(64) << 10;

// Written bytes are sent on to the disk in steps of this size as they are
// written, so that the flush of the whole file at its end has little left.
constexpr off_t writeBackStep = off_t(1) << 20;

struct jpegFile {
    jpeg_destination_mgr manager;
    int fd;
    std::vector<JOCTET> buffer;
    bool failed = false;
    std::string error;
    off_t written = 0, sentOn = 0;

    void write(size_t size) {
        if (failed) return;
        if (!ofWriteAll(fd, buffer.data(), size, error)) {
            failed = true;
            return;
        }
        written += off_t(size);
        // Only a start of the writing back: where the file system does no
        // such thing, the flush at the end does it all, as before.
        if (written - sentOn >= writeBackStep) {
            (void)sync_file_range(fd, sentOn, written - sentOn, SYNC_FILE_RANGE_WRITE);
            sentOn = written;
        }
    }
};

void jpegStart(j_compress_ptr info) {
    auto* file = reinterpret_cast<jpegFile*>(info->dest);
    file->manager.next_output_byte = file->buffer.data();
    file->manager.free_in_buffer = file->buffer.size();
}

boolean jpegEmpty(j_compress_ptr info) {
    auto* file = reinterpret_cast<jpegFile*>(info->dest);
    file->write(file->buffer.size());
    jpegStart(info);
    return TRUE;
}

void jpegTerm(j_compress_ptr info) {
    auto* file = reinterpret_cast<jpegFile*>(info->dest);
    file->write(file->buffer.size() - file->manager.free_in_buffer);
}

// As FreeImage's JPEG writer writes (the same bytes): libjpeg's defaults at
// the quality, 4:2:0, a JFIF header of 72 dots an inch.
class jpegEncoder : public ofRowEncoder {
public:
    jpegEncoder(int fd, int width, int height, int quality) {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegFailed;
        errors.manager.emit_message = jpegQuiet;
        file.fd = fd;
        file.buffer.resize(jpegBufferBytes);
        file.manager.init_destination = jpegStart;
        file.manager.empty_output_buffer = jpegEmpty;
        file.manager.term_destination = jpegTerm;
        if (setjmp(errors.jump)) {
            fail();
            return;
        }
        jpeg_create_compress(&info);
        created = true;
        info.dest = &file.manager;
        info.image_width = JDIMENSION(width);
        info.image_height = JDIMENSION(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
        info.density_unit = 1;
        info.X_density = 72;
        info.Y_density = 72;
    }
    ~jpegEncoder() override {
        if (created) jpeg_destroy_compress(&info);
    }

    bool addRows(const ofPixelRows& rows) override {
        if (failed || rows.channels < 3 || rows.width != int(info.image_width) ||
            info.next_scanline + JDIMENSION(rows.height) > info.image_height) {
            if (!failed) why = "no picture to write";
            failed = true;
            return false;
        }
        if (setjmp(errors.jump)) return fail();
        if (!started) {
            // The colour space of the first rows stands for all of them.
            static const J_COLOR_SPACE spaces[2][2] = {{JCS_RGB, JCS_EXT_BGR}, {JCS_EXT_RGBX, JCS_EXT_BGRX}};
            info.input_components = rows.channels;
            info.in_color_space = spaces[rows.channels == 4][rows.blueFirst];
            jpeg_start_compress(&info, TRUE);
            started = true;
        }
        for (int y = 0; y < rows.height; ++y) {
            JSAMPROW row = const_cast<JSAMPROW>(rows.top + long(y) * rows.stride);
            jpeg_write_scanlines(&info, &row, 1);
        }
        return file.failed ? fail() : true;
    }

    bool finish() override {
        if (failed) return false;
        if (!started || info.next_scanline != info.image_height) {
            why = "no picture to write";
            failed = true;
            return false;
        }
        if (setjmp(errors.jump)) return fail();
        jpeg_finish_compress(&info);
        return file.failed ? fail() : true;
    }

private:
    bool fail() {
        failed = true;
        why = file.failed ? file.error : std::string("the encoder refused the picture: ") + errors.message;
        return false;
    }

    jpeg_compress_struct info{};
    jpegErrors errors{};
    jpegFile file;
    bool created = false, started = false, failed = false;
};

// --- PNG --------------------------------------------------------------------

class pngEncoder : public ofRowEncoder {
public:
    pngEncoder(int fd, int width, int height, int channels, const ofImageSaveOptions& options)
        : png(width, height, channels, options.compression, options.threads,
              [this, fd](const uint8_t* data, size_t size) {
                  if (ofWriteAll(fd, data, size, writeError)) return true;
                  writeFailed = true;
                  return false;
              }),
          channels(channels) {}


    bool addRows(const ofPixelRows& rows) override {
        return png.addRows(rows) || fail();
    }
    bool finish() override { return png.finish() || fail(); }

private:
    bool fail() {
        why = writeFailed ? writeError : outOfMemory;
        return false;
    }
    std::string writeError;
    bool writeFailed = false;
    ofPngStream png;
    int channels;
};

// --- WebP and TIFF: gathered, then FreeImage's writers -----------------------

// FreeImage's writers see the new file through these, so that they write
// into the descriptor and nothing else.
struct descriptor {
    int fd;
    bool failed = false;
    std::string error;
};

unsigned DLL_CALLCONV readFd(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* d = static_cast<descriptor*>(handle);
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
    auto* d = static_cast<descriptor*>(handle);
    if (d->failed) return 0;
    if (!ofWriteAll(d->fd, buffer, size_t(size) * count, d->error)) {
        d->failed = true;
        return 0;
    }
    return count;
}

int DLL_CALLCONV seekFd(fi_handle handle, long offset, int origin) {
    return lseek(static_cast<descriptor*>(handle)->fd, offset, origin) < 0 ? -1 : 0;
}

long DLL_CALLCONV tellFd(fi_handle handle) { return long(lseek(static_cast<descriptor*>(handle)->fd, 0, SEEK_CUR)); }

class freeImageEncoder : public ofRowEncoder {
public:
    freeImageEncoder(int fd, int width, int height, int channels, const ofImageSaveOptions& options)
        : fd(fd), height(height), channels(channels), options(options) {
        bitmap = FreeImage_Allocate(width, height, channels * 8);
    }
    ~freeImageEncoder() override {
        if (bitmap) FreeImage_Unload(bitmap);
    }

    bool addRows(const ofPixelRows& rows) override {
        if (!bitmap) {
            why = outOfMemory;
            return false;
        }
        if (rows.channels < channels || rows.width != int(FreeImage_GetWidth(bitmap)) || taken + rows.height > height) {
            why = "no picture to write";
            return false;
        }
        // FreeImage keeps rows from the bottom, colours in its own order.
        const int red = rows.blueFirst ? 2 : 0, blue = 2 - red;
        for (int y = 0; y < rows.height; ++y, ++taken) {
            BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - taken);
            const uint8_t* source = rows.top + long(y) * rows.stride;
            for (int x = 0; x < rows.width; ++x, source += rows.channels, line += channels) {
                line[FI_RGBA_RED] = source[red];
                line[FI_RGBA_GREEN] = source[1];
                line[FI_RGBA_BLUE] = source[blue];
                if (channels == 4) line[FI_RGBA_ALPHA] = source[3];
            }
        }
        return true;
    }

    bool finish() override {
        if (!bitmap || taken != height) {
            if (why.empty()) why = bitmap ? "no picture to write" : outOfMemory;
            return false;
        }
        FREE_IMAGE_FORMAT format = FIF_TIFF;
        int flags = TIFF_DEFAULT;
        if (options.type == ofImageFileType::webp) {
            format = FIF_WEBP;
            flags = options.lossless ? WEBP_LOSSLESS : std::clamp(options.quality, 1, 100);
        }
        FreeImageIO io{readFd, writeFd, seekFd, tellFd};
        descriptor d{fd, false, {}};
        const bool saved = FreeImage_SaveToHandle(format, bitmap, &io, &d, flags) != 0;
        if (saved && !d.failed) return true;
        why = d.failed ? d.error : "the encoder refused the picture";
        return false;
    }

private:
    int fd, height, channels;
    ofImageSaveOptions options;
    FIBITMAP* bitmap = nullptr;
    int taken = 0;
};

}  // namespace

std::unique_ptr<ofRowEncoder> ofMakeRowEncoder(int fd, int width, int height, int channels,
                                               const ofImageSaveOptions& options) {
    if (options.type == ofImageFileType::jpeg) return std::make_unique<jpegEncoder>(fd, width, height, options.quality);
    if (options.type == ofImageFileType::png)
        return std::make_unique<pngEncoder>(fd, width, height, channels, options);
    return std::make_unique<freeImageEncoder>(fd, width, height, channels, options);
}
