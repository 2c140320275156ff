// A decoded picture as the decoder left it: mapped read-only from the shared
// memory it wrote the pixels into.
#pragma once
#include <cstddef>

#include "ofPixelRows.h"

/// Decoded pixels, mapped read-only from the decoder's shared memory where
/// the decoder put them (rows() tells where each row lies), colour bytes in
/// the decoder's order. Frees the mapping when reset or destroyed.
class ofDecodedPicture {
public:
    ofDecodedPicture() = default;
    ~ofDecodedPicture() { reset(); }
    ofDecodedPicture(const ofDecodedPicture&) = delete;
    ofDecodedPicture& operator=(const ofDecodedPicture&) = delete;
    ofDecodedPicture(ofDecodedPicture&& other) noexcept;
    ofDecodedPicture& operator=(ofDecodedPicture&& other) noexcept;

    bool empty() const { return mapping == nullptr; }
    const ofPixelRows& rows() const { return pixelRows; }
    /// How many rows from the top came from the file: the height, or for a
    /// file that ended early (when the decoder was asked to accept that)
    /// fewer, the rest zero.
    int rowsFromFile() const { return fileRows; }
    void reset();

private:
    friend class ofImageDecoder;
    void* mapping = nullptr;
    size_t mappedBytes = 0;
    ofPixelRows pixelRows;
    int fileRows = 0;
};
