// A decoded picture as the decoder left it: in the shared memory it wrote
// the pixels into, held for as long as anyone reads them.
#pragma once
#include <memory>

#include "ofPictureMemory.h"
#include "ofPixelRows.h"

/// Decoded pixels, in the shared memory where the decoder put them (rows()
/// tells where each row lies), colour bytes in the decoder's order. Lets
/// the memory go back to the pool (ofPictureMemory.h) when reset or
/// destroyed, unless another holder still reads it.
class ofDecodedPicture {
public:
    ofDecodedPicture() = default;
    ~ofDecodedPicture() { reset(); }
    ofDecodedPicture(const ofDecodedPicture&) = delete;
    ofDecodedPicture& operator=(const ofDecodedPicture&) = delete;
    ofDecodedPicture(ofDecodedPicture&& other) noexcept;
    ofDecodedPicture& operator=(ofDecodedPicture&& other) noexcept;

    bool empty() const { return memory == nullptr; }
    const ofPixelRows& rows() const { return pixelRows; }
    /// The memory the rows lie in: whoever holds it keeps them mapped (and
    /// out of the pool) after this picture is reset.
    const std::shared_ptr<ofPictureMemory>& holder() const { return memory; }
    /// How many rows from the top came from the file: the height, or for a
    /// file that ended early (when the decoder was asked to accept that)
    /// fewer, the rest zero.
    int rowsFromFile() const { return fileRows; }
    void reset();

private:
    friend class ofImageDecoder;
    std::shared_ptr<ofPictureMemory> memory;
    ofPixelRows pixelRows;
    int fileRows = 0;
};
