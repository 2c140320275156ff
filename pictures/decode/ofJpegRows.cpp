// libjpeg, with a source that reads through the decoder's handle and an
// error handler that returns instead of ending the process.
#include "ofJpegRows.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "ofJpegEighth.h"
#include "ofSrgbConversion.h"

namespace {

int scanThreads = 1;

enum class atOnce { declined, done, stopped };

// An eighth of a picture from its DC coefficients alone, when the file is
// one that decode takes. The file is read whole for it, unless it is
// larger than its pixels would be at 3 bytes each: no JPEG worth the
// shortcut is, and libjpeg reads any file a buffer at a time.
atOnce decodeEighthAtOnce(const ofReaderInput& source, const ofRowTarget& target, const ofRowsDone& rowsDone) {
    const uint64_t pixels = uint64_t(target.width) * uint64_t(target.height) * 64;
    if (source.size == 0 || source.size > pixels * 3 + (uint64_t(1) << 20)) return atOnce::declined;
    std::vector<unsigned char> profile;
    {
        std::vector<unsigned char> bytes;
        try {
            bytes.resize(size_t(source.size));
        } catch (const std::bad_alloc&) {
            return atOnce::declined;
        }
        if (!source.readAt(0, bytes.data(), bytes.size()) ||
            !ofDecodeJpegEighth(bytes.data(), bytes.size(), target, scanThreads, &profile))
            return atOnce::declined;
    }
    if (target.channels != 1 && !profile.empty()) {
        const ofSrgbConversion toSrgb(profile.data(), profile.size(), target.channels, target.blueFirst);
        if (toSrgb.active()) toSrgb.convert(target.top, long(target.stride), target.width, target.height);
    }
    return !rowsDone || rowsDone(target.height) ? atOnce::done : atOnce::stopped;
}

// libjpeg reports a fatal error by calling error_exit: it jumps back to the
// decode, which gives up. One error is let pass, as FreeImage's reader lets
// it pass: a marker libjpeg does not know, which it then skips (error_exit
// returning is what its marker reader is written for at that point), so a
// picture with stray bytes that look like a marker shows as before.
struct errorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

void escape(j_common_ptr info) {
    if (info->err->msg_code == JERR_UNKNOWN_MARKER) return;
    std::longjmp(reinterpret_cast<errorTrap*>(info->err)->escape, 1);
}

// Warnings (damage libjpeg repairs, common in sound camera files too) are
// taken as FreeImage's reader takes them: not printed, not fatal.
void noMessage(j_common_ptr, int) {}
void noOutput(j_common_ptr) {}

struct handleSource {
    jpeg_source_mgr manager;
    const ofReaderInput* file = nullptr;
    bool ranOut = false;  ///< a read found the end of the file before libjpeg was done
    JOCTET buffer[64 * 1024];
    // The colour profile libjpeg gathers from the APP2 markers, and its
    // conversion: kept here, made before the jump point, so that they are
    // freed whether or not the decode jumps back.
    JOCTET* profile = nullptr;
    unsigned profileBytes = 0;
    std::unique_ptr<ofSrgbConversion> toSrgb;
    ~handleSource() { std::free(profile); }
};

handleSource* sourceOf(j_decompress_ptr info) { return reinterpret_cast<handleSource*>(info->src); }

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

boolean fillBuffer(j_decompress_ptr info) {
    handleSource* source = sourceOf(info);
    const ofReaderInput& file = *source->file;
    size_t got = file.io->read_proc(source->buffer, 1, unsigned(sizeof source->buffer), file.handle);
    if (got == 0) {
        // As libjpeg's own sources do, an end of image is made up so that it
        // can finish; the decode is refused for it afterwards.
        source->ranOut = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

void skipBytes(j_decompress_ptr info, long count) {
    jpeg_source_mgr& manager = sourceOf(info)->manager;
    while (count > 0 && size_t(count) > manager.bytes_in_buffer) {
        count -= long(manager.bytes_in_buffer);
        fillBuffer(info);
    }
    if (count > 0) {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= size_t(count);
    }
}

// The decode itself; longjmp lands in the caller's frame, which holds no
// object with a destructor.
bool decodeRows(jpeg_decompress_struct& info, handleSource& source, const ofRowTarget& target,
                const ofRowsDone& rowsDone) {
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);  // where a colour profile lies
    jpeg_read_header(&info, TRUE);
    const bool grey = target.channels == 1;
    const int n = target.scaleDenominator;
    if (int((info.image_width + n - 1) / n) != target.width || int((info.image_height + n - 1) / n) != target.height ||
        info.progressive_mode || info.num_components != (grey ? 1 : 3))
        return false;
    info.scale_num = 1;
    info.scale_denom = unsigned(n);
    // The filler byte (libjpeg-turbo's RGBX) is written 255.
    info.out_color_space = grey                    ? JCS_GRAYSCALE
                           : target.channels == 4 ? (target.blueFirst ? JCS_EXT_BGRX : JCS_EXT_RGBX)
                           : target.blueFirst     ? JCS_EXT_BGR
                                                  : JCS_RGB;
    // libjpeg's own defaults, as browsers and other viewers decode, and as
    // the whole-picture path has FreeImage decode (JPEG_ACCURATE): the
    // accurate integer transform, smooth chroma upsampling.
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    if (!grey && jpeg_read_icc_profile(&info, &source.profile, &source.profileBytes)) {
        source.toSrgb.reset(new ofSrgbConversion(source.profile, source.profileBytes, target.channels, target.blueFirst));
        if (!source.toSrgb->active()) source.toSrgb.reset();
    }
    jpeg_start_decompress(&info);
    if (int(info.output_width) != target.width || int(info.output_height) != target.height ||
        info.output_components != target.channels)
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const int first = int(info.output_scanline);
        const int count = std::min(int(sizeof rows / sizeof rows[0]), target.height - first);
        for (int i = 0; i < count; ++i) rows[i] = target.top + target.stride * size_t(first + i);
        const JDIMENSION read = jpeg_read_scanlines(&info, rows, JDIMENSION(count));
        if (read == 0 || source.ranOut) return false;
        if (source.toSrgb) source.toSrgb->convert(rows[0], long(target.stride), target.width, int(read));
        if (rowsDone && !rowsDone(int(info.output_scanline))) return false;
    }
    jpeg_finish_decompress(&info);
    return !source.ranOut;
}

}  // namespace

bool ofDecodeJpegRows(const ofReaderInput& source, const ofRowTarget& target, const ofRowsDone& rowsDone,
                      bool* endedEarly) {
    if (endedEarly) *endedEarly = false;
    if (!source.io || !target.top || target.width < 1 || target.height < 1 ||
        (target.channels != 1 && target.channels != 3 && target.channels != 4) ||
        (target.scaleDenominator != 1 && target.scaleDenominator != 2 && target.scaleDenominator != 4 &&
         target.scaleDenominator != 8) ||
        target.stride < size_t(target.width) * size_t(target.channels))
        return false;
    if (target.scaleDenominator == 8) {
        const atOnce eighth = decodeEighthAtOnce(source, target, rowsDone);
        if (eighth != atOnce::declined) return eighth == atOnce::done;
    }
    if (source.io->seek_proc(source.handle, 0, SEEK_SET) != 0) return false;
    // Made before the jump point, so that a jump back leaves nothing of it
    // behind.
    std::unique_ptr<handleSource> reading(new handleSource());
    handleSource* const from = reading.get();
    jpeg_decompress_struct info;
    errorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = escape;
    trap.manager.emit_message = noMessage;
    trap.manager.output_message = noOutput;
    if (setjmp(trap.escape)) {
        jpeg_destroy_decompress(&info);
        if (endedEarly) *endedEarly = from->ranOut;
        return false;
    }
    jpeg_create_decompress(&info);
    handleSource& input = *from;
    input.file = &source;
    input.manager.init_source = startSource;
    input.manager.fill_input_buffer = fillBuffer;
    input.manager.skip_input_data = skipBytes;
    input.manager.resync_to_restart = jpeg_resync_to_restart;
    input.manager.term_source = endSource;
    info.src = &input.manager;
    const bool ok = decodeRows(info, input, target, rowsDone);
    jpeg_destroy_decompress(&info);
    if (endedEarly) *endedEarly = !ok && input.ranOut;
    return ok;
}

void ofSetJpegThreads(int threads) { scanThreads = std::max(1, threads); }
