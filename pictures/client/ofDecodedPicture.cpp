// Decoded pixels held in the pool's shared memory.
#include "ofDecodedPicture.h"

#include <utility>

ofDecodedPicture::ofDecodedPicture(ofDecodedPicture&& other) noexcept
    : memory(std::move(other.memory)), pixelRows(other.pixelRows), fileRows(other.fileRows) {
    other.pixelRows = ofPixelRows();
}

ofDecodedPicture& ofDecodedPicture::operator=(ofDecodedPicture&& other) noexcept {
    if (this != &other) {
        memory = std::move(other.memory);
        pixelRows = other.pixelRows;
        fileRows = other.fileRows;
        other.pixelRows = ofPixelRows();
    }
    return *this;
}

// The memory goes back to the pool (wiped there, off this thread) once the
// last holder lets go.
void ofDecodedPicture::reset() {
    memory.reset();
    pixelRows = ofPixelRows();
    fileRows = 0;
}
