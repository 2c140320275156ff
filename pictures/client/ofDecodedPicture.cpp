// Decoded pixels mapped from the decoder's shared memory, let go of off the
// caller's way when they are many.
#include "ofDecodedPicture.h"

#include <sys/mman.h>

#include <system_error>
#include <thread>
#include <utility>

ofDecodedPicture::ofDecodedPicture(ofDecodedPicture&& other) noexcept
    : mapping(other.mapping), mappedBytes(other.mappedBytes), pixelRows(other.pixelRows), fileRows(other.fileRows) {
    other.mapping = nullptr;
    other.mappedBytes = 0;
    other.pixelRows = ofPixelRows();
}

ofDecodedPicture& ofDecodedPicture::operator=(ofDecodedPicture&& other) noexcept {
    if (this != &other) {
        reset();
        std::swap(mapping, other.mapping);
        std::swap(mappedBytes, other.mappedBytes);
        std::swap(pixelRows, other.pixelRows);
        std::swap(fileRows, other.fileRows);
    }
    return *this;
}

void ofDecodedPicture::reset() {
    // Letting go of a big picture's pages takes tens of milliseconds: done on
    // a thread of its own, so that the load that uploaded them returns now.
    constexpr size_t unmappedElsewhereFrom = size_t(16) << 20;
    if (mapping && mappedBytes >= unmappedElsewhereFrom) {
        try {
            std::thread([mapping = mapping, bytes = mappedBytes] { munmap(mapping, bytes); }).detach();
        } catch (const std::system_error&) {
            munmap(mapping, mappedBytes);
        }
    } else if (mapping) {
        munmap(mapping, mappedBytes);
    }
    mapping = nullptr;
    mappedBytes = 0;
    pixelRows = ofPixelRows();
}
