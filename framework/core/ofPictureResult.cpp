// The words of each kind of refusal.
#include "ofPictureResult.h"

#include <utility>

namespace {

std::string megabytes(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

std::string size(uint64_t width, uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

const char* const decoderWords = "the picture decoder ";

}  // namespace

ofPictureResult::ofPictureResult(ofRefusalKind kind, std::string text) : refusal(kind), words(std::move(text)) {}

ofPictureResult ofPictureResult::cannotBeRead(const std::string& why) {
    return {ofRefusalKind::cannotBeRead, "cannot be read: " + why};
}

ofPictureResult ofPictureResult::notAPicture(const std::string& detail) {
    return {ofRefusalKind::notAPicture,
            "not a picture the viewer reads (PNG, JPEG, BMP, GIF, TIFF, TGA, WebP, PBM/PGM/PPM)" + detail};
}

ofPictureResult ofPictureResult::damaged(const std::string& what) {
    return {ofRefusalKind::damaged, "damaged: " + what};
}

ofPictureResult ofPictureResult::notSupported(const std::string& what) {
    return {ofRefusalKind::notSupported, "not supported: " + what};
}

ofPictureResult ofPictureResult::tooLargeForMemory(uint64_t width, uint64_t height, uint64_t bytes, uint64_t limit) {
    return {ofRefusalKind::tooLargeForMemory, "too large for memory: " + size(width, height) + " need " +
                                                  megabytes(bytes) + " at once, the limit is " + megabytes(limit)};
}

ofPictureResult ofPictureResult::tooLargeASide(uint64_t width, uint64_t height, uint64_t limit) {
    return {ofRefusalKind::tooLarge, "too large: " + size(width, height) + ", a side over " + std::to_string(limit) +
                                         " (the most that is decoded)"};
}

ofPictureResult ofPictureResult::decoderMissing(const std::string& programFolder) {
    return {ofRefusalKind::decoderUnavailable, decoderWords + std::string("is missing: looked for ") + programFolder +
                                                   "/quorvane-decoder and " + programFolder +
                                                   "/../lib/quorvane/quorvane-decoder"};
}

ofPictureResult ofPictureResult::decoderNotStarted(const std::string& program) {
    return {ofRefusalKind::decoderUnavailable, decoderWords + std::string("could not be started: ") + program};
}
