// The accepted image formats, how a file's format is recognised, and the
// decode to 8-bit grey, RGB or RGBA pixels in two steps: the header (size,
// layout and the bytes the load will hold, checked before anything big is
// allocated), then the pixels.
#include "ofImageFormats.h"
#include "ofPictureReaders.h"

#include "ofBitmapOwner.h"
#include "ofFormatChecks.h"
#include "ofJpegRows.h"
#include "ofPngColour.h"
#include "ofPngRows.h"
#include "ofDecoderProtocol.h"  // ofPrintableReason
#include "ofPictureFile.h"
#include "ofFileSignatures.h"
#include "ofSrgbConversion.h"
#include "ofStandardLayout.h"
#include "ofTrackedFile.h"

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
#include <thread>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Quiet decoders
// ---------------------------------------------------------------------------

// A failed load is silent by design, so the decoders' messages are only
// counted: a reader that complains yet returns a picture has patched over
// damage. Counted per thread (FreeImage reports on the thread that decodes),
// so that pictures decoding on several threads at once (the renderer's
// batches) do not count each other's messages.
// The first message of a decode is kept: it says what is wrong.
thread_local int decoderMessages = 0;
thread_local std::string firstMessage;

void countMessage(FREE_IMAGE_FORMAT, const char* message) {
    if (decoderMessages++ == 0) firstMessage = ofPrintableReason(message ? message : "", 160);
}

void clearMessages() {
    decoderMessages = 0;
    firstMessage.clear();
}

// What the library said, or `otherwise` when it said nothing.
std::string libraryWord(const std::string& otherwise) {
    return firstMessage.empty() ? otherwise : "the decoder says \"" + firstMessage + "\"";
}

// Why FreeImage did not read a file: a TIFF of samples its reader does not
// take is not supported, with what its samples are; anything else is
// damage, in the library's words or `otherwise`.
ofPictureResult libraryRefusal(FREE_IMAGE_FORMAT format, const ofReaderInput& source, const std::string& otherwise) {
    if (format == FIF_TIFF) {
        const std::string what = ofTiffUnsupportedSamples(source, true);
        if (!what.empty()) return ofPictureResult::notSupported(what);
    }
    return ofPictureResult::damaged(libraryWord(otherwise));
}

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
    std::unique_ptr<ofTrackedFile> file;
    const ofAcceptedFormat* accepted = nullptr;
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    // Our own reader, for the forms FreeImage refuses or reads unlike other
    // viewers (ofPictureReaders.h); null when FreeImage reads the file.
    const ofPictureReader* ownReader = nullptr;
    ofDecodeLimits limits;
    ofPicturePromise promise;
};

ofPictureDecode::ofPictureDecode() : s(new state) {}
ofPictureDecode::~ofPictureDecode() = default;

const ofPicturePromise& ofPictureDecode::promise() const { return s->promise; }

namespace {

// The format by content, and FreeImage's reader for it among the accepted.
bool recognise(ofTrackedFile& file, const std::string& name, FREE_IMAGE_FORMAT& format, const ofAcceptedFormat*& accepted,
               bool& byName) {
    format = ofDetectFormat(file, name, &byName);
    accepted = ofFindAcceptedFormat(format);
    return accepted && FreeImage_FIFSupportsReading(format);
}

// The size and layout from FreeImage's header-only read, for readers that
// offer one and need no check of ours first.
bool promiseFromHeader(ofTrackedFile& file, FREE_IMAGE_FORMAT format, const ofAcceptedFormat& accepted,
                       ofPicturePromise& promise) {
    if (!FreeImage_FIFSupportsNoPixels(format) || !file.rewind()) return false;
    ofBitmapPtr header(FreeImage_LoadFromHandle(format, file.io(), file.handle(), accepted.loadFlags | FIF_LOAD_NOPIXELS));
    if (!header) return false;
    const ofLayoutPlan expected = ofPlanLayout(header.get(), format);
    if (expected.channels == 0) return false;
    promise.width = int(FreeImage_GetWidth(header.get()));
    promise.height = int(FreeImage_GetHeight(header.get()));
    // The program makes the pixels' memory for the channels promised, so the
    // promise is the most they may need: whether a 32-bit BMP's fourth byte
    // is alpha or unused only its pixels tell.
    const bool alphaUnknown = format == FIF_BMP && FreeImage_GetBPP(header.get()) == 32;
    promise.channels = alphaUnknown ? 4 : expected.channels;
    promise.loadBytes = ofLoadBytes(header.get(), expected, accepted.turnedCopy, file.heldBytes());
    return true;
}

// The decoder's own word on how the read went: a reader that ran out of
// file, or complained yet returned a picture, has patched over damage.
bool readCleanly(const ofTrackedFile& file, const ofAcceptedFormat& accepted) {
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

ofPictureResult ofHeaderNotReadFirst() { return {ofRefusalKind::damaged, "its header was not read first"}; }

ofPictureResult ofPictureDecode::readHeader(int fd, const std::string& name, int maxSide, uint64_t maxBytes) {
    s.reset(new state);
    if (maxSide <= 0) {
        if (fd >= 0) close(fd);
        return {ofRefusalKind::tooLarge, "no side is allowed"};
    }
    quietDecoders();
    clearMessages();
    s->limits.maxSide = maxSide;
    s->limits.maxBytes = maxBytes;
    s->file.reset(new ofTrackedFile(fd));
    ofTrackedFile& file = *s->file;
    if (!file.isOpen()) return {ofRefusalKind::cannotBeRead, "not a regular file"};
    // A file whose content names no format, taken for one by its name alone,
    // that then fails its header is no picture of that format.
    bool byName = false;
    auto notAPicture = [&] {
        unsigned char start[16];
        const size_t count = std::min(sizeof start, size_t(std::max(0L, file.size())));
        return ofNotAPicture(start, file.readAt(0, start, count) ? count : 0);
    };
    if (!recognise(file, name, s->format, s->accepted, byName)) return notAPicture();

    // Refuse pictures the card cannot hold, or that would take more memory
    // than the budget, before decoding their pixels.
    // A format's own check may tell the promise already (its width set),
    // so that FreeImage's header read is not needed, or not to be trusted.
    ofPicturePromise promise;
    if (s->accepted->prepare) {
        const ofPictureResult checked = s->accepted->prepare(file, s->limits, promise);
        if (!checked) return byName && !s->limits.formatShown ? notAPicture() : checked;
    }
    if (s->format == FIF_TIFF) {
        const std::string wrong = ofTiffUnsupportedSamples(s->file->source(), false);
        if (!wrong.empty()) return ofPictureResult::notSupported(wrong);
    }
    s->ownReader = ofPictureReaderFor(s->format, s->file->source());
    const bool notOfItsFormat = byName && !s->limits.formatShown;
    if (s->ownReader) {
        if (!s->ownReader->readHeader(s->file->source(), promise))
            return notOfItsFormat ? notAPicture() : ofPictureResult::damaged("its header cannot be read");
        promise.loadBytes += file.heldBytes();
    } else if (promise.width == 0 && !promiseFromHeader(file, s->format, *s->accepted, promise)) {
        return notOfItsFormat ? notAPicture() : libraryRefusal(s->format, s->file->source(), "its header cannot be read");
    }
    const uint64_t w = uint64_t(promise.width), h = uint64_t(promise.height);
    if (const ofPictureResult fit = s->limits.sidesFit(w, h); !fit) return fit;
    if (const ofPictureResult fit = s->limits.bytesFit(w, h, promise.loadBytes); !fit) return fit;
    if (s->format == FIF_PNG && !s->ownReader) promise.rowsInOrder = ofPngDecodesRowByRow(s->file->source());
    s->promise = promise;
    return {};
}

bool ofPictureDecode::decodesRowByRow() const { return s->file && s->promise.width > 0 && s->promise.rowsInOrder; }

ofRowLayout ofPictureDecode::rowLayout(const ofRowOptions& options) const {
    ofRowLayout layout;
    layout.width = s->promise.width;
    layout.height = s->promise.height;
    layout.channels = s->promise.channels;
    layout.blueFirst = ofDecodedBitmap::blueFirst();
    if (s->format != FIF_JPEG) return layout;
    const int n = options.scaleDenominator;
    if (n == 2 || n == 4 || n == 8) {
        layout.width = (layout.width + n - 1) / n;
        layout.height = (layout.height + n - 1) / n;
    }
    if (options.filler && layout.channels == 3) {
        layout.channels = 4;
        layout.blueFirst = false;
    }
    return layout;
}

ofPictureResult ofPictureDecode::decodeRows(unsigned char* top, size_t stride, const std::function<bool(int)>& rowsDone,
                                            int* rowsFromFile, const ofRowOptions& options) {
    const ofRowLayout layout = decodesRowByRow() ? rowLayout(options) : ofRowLayout();
    if (rowsFromFile) *rowsFromFile = layout.height;
    if (!decodesRowByRow()) return ofPictureResult::damaged("its rows cannot be decoded one by one");
    std::unique_ptr<ofTrackedFile> file = std::move(s->file);  // once
    ofRowTarget target;
    target.top = top;
    target.stride = stride;
    target.width = layout.width;
    target.height = layout.height;
    target.channels = layout.channels;
    target.blueFirst = layout.blueFirst;
    target.scaleDenominator = layout.width == s->promise.width ? 1 : options.scaleDenominator;
    const ofReaderInput source = file->source();
    if (!file->rewind()) return ofPictureResult::damaged("the file cannot be read again");
    const bool jpeg = s->format == FIF_JPEG;
    int sound = 0;  // the rows told done: every one of them came from the file
    const std::function<bool(int)> counted = [&](int rows) {
        sound = rows;
        return !rowsDone || rowsDone(rows);
    };
    bool endedEarly = false;
    if (jpeg ? ofDecodeJpegRows(source, target, counted, &endedEarly)
             : ofDecodePngRows(source, target, counted, &endedEarly))
        return {};
    if (rowsFromFile && endedEarly && sound > 0) {
        // What the decoder wrote past them (a row group begun) is not kept.
        for (int y = sound; y < target.height; ++y) std::memset(top + stride * size_t(y), 0, stride);
        *rowsFromFile = sound;
        return {};
    }
    return ofPictureResult::damaged(std::string("its ") + (jpeg ? "JPEG" : "PNG") +
                                    " data is broken or ends early (the file has " + std::to_string(file->size()) +
                                    " bytes)");
}

ofPictureResult ofPictureDecode::decodePixels(ofDecodedBitmap& out) {
    if (!s->file || s->promise.width == 0) return ofHeaderNotReadFirst();
    const ofReaderInput source = s->file->source();
    std::unique_ptr<ofTrackedFile> file = std::move(s->file);  // closed, and its copies freed, once decoded
    const ofAcceptedFormat& accepted = *s->accepted;
    if (!file->rewind()) return ofPictureResult::damaged("the file cannot be read again");
    clearMessages();
    ofBitmapPtr decoded(s->ownReader ? s->ownReader->decode(source)
                                : FreeImage_LoadFromHandle(s->format, file->io(), file->handle(), accepted.loadFlags));
    if (file->readNothing || (file->readShort && !accepted.readsAhead))
        return ofPictureResult::damaged("the file ends early, at byte " + std::to_string(file->size()));
    if (!decoded && s->ownReader && s->ownReader->problem && !s->ownReader->problem().empty())
        return ofPictureResult::damaged(s->ownReader->problem());
    if (!decoded || !FreeImage_HasPixels(decoded.get()) || !readCleanly(*file, accepted))
        return libraryRefusal(s->format, source, "its pixels cannot be decoded");
    if (!ofFitsSide(decoded.get(), s->limits.maxSide) || !keepsPromise(decoded.get(), s->promise))
        return ofPictureResult::damaged("its pixels are not of the size its header gives");

    // The header told the size; the decoded picture tells the layout for
    // certain (a palette's transparency, a BMP's unused fourth byte).
    const ofLayoutPlan plan = ofPlanLayout(decoded.get(), s->format);
    if (plan.channels == 0) return ofPictureResult::damaged("its pixels are of a kind the viewer does not show");
    const uint64_t bytes = ofLoadBytes(decoded.get(), plan, false, file->heldBytes());
    const ofPictureResult fit = s->limits.bytesFit(FreeImage_GetWidth(decoded.get()), FreeImage_GetHeight(decoded.get()), bytes);
    if (!fit) return fit;
    // The colour profile is the decoded bitmap's (the conversion may drop
    // it); FreeImage's PNG reader keeps none and is told to apply no gamma,
    // so a PNG's colour chunks are read here.
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(decoded.get());
    std::vector<unsigned char> profileBytes;
    if (profile && profile->data && profile->size > 0) {
        const unsigned char* bytes = static_cast<const unsigned char*>(profile->data);
        profileBytes.assign(bytes, bytes + profile->size);
    }
    const ofPngColour pngColour = s->format == FIF_PNG ? ofReadPngColour(source) : ofPngColour();
    file.reset();
    ofBitmapPtr standard = ofToStandardLayout(std::move(decoded), plan);
    if (!standard || int(FreeImage_GetBPP(standard.get())) != plan.channels * 8)
        return {ofRefusalKind::outOfMemory, "its pixels could not be converted (out of memory)"};
    unsigned char* bits = FreeImage_GetBits(standard.get());
    const long pitch = long(FreeImage_GetPitch(standard.get()));
    const int width = int(FreeImage_GetWidth(standard.get())), height = int(FreeImage_GetHeight(standard.get()));
    if (s->format == FIF_PNG) {
        ofApplyPngColour(pngColour, bits, pitch, width, height, plan.channels, ofDecodedBitmap::blueFirst());
    } else {
        const ofSrgbConversion toSrgb(profileBytes.data(), profileBytes.size(), plan.channels, ofDecodedBitmap::blueFirst());
        if (toSrgb.active()) toSrgb.convert(bits, pitch, width, height);
    }
    out.reset();
    out.dib = standard.release();
    out.channelCount = plan.channels;
    return {};
}

// ---------------------------------------------------------------------------
// Decoding in this process
// ---------------------------------------------------------------------------

void ofPrepareDecoding() {
    quietDecoders();
    // A first look's scan is read on up to eight threads: more gain little
    // on a picture's few megabytes, and take cores from the decode beside it.
    ofSetJpegThreads(int(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))));
}

bool ofDecodeBitmap(const std::string& path, int maxSide, ofDecodedBitmap& out, uint64_t maxBytes) {
    ofPictureDecode decode;
    if (!decode.readHeader(ofOpenPictureFile(path), path, maxSide, maxBytes)) return false;
    ofDecodedBitmap decoded;
    if (!decode.decodePixels(decoded)) return false;
    out = std::move(decoded);
    return true;
}

bool ofDecodeImage(const std::string& path, int maxSide, ofDecodedImage& out, uint64_t maxBytes) {
    ofDecodedBitmap bitmap;
    if (!ofDecodeBitmap(path, maxSide, bitmap, maxBytes)) return false;
    ofDecodedImage result;
    if (!ofCopyPixels(bitmap, result)) return false;
    out = std::move(result);
    return true;
}

