// What a GIF's blocks are read with: a cursor over the file that checks
// every read against its end, and the LZW codes of one image's data turned
// into palette indices (ofGifReader.cpp composes them onto the screen).
#pragma once
#include <cstddef>
#include <cstdint>

#include "ofPictureReaders.h"  // ofReaderInput

/// Reading on from an offset; every read checked against the file's end.
struct ofGifCursor {
    const ofReaderInput& source;
    uint64_t at = 0;
    bool ranOut = false;  ///< a read found the end of the file

    bool read(void* buffer, size_t count) {
        if (!source.readAt(at, buffer, count)) return !(ranOut = true);
        at += count;
        return true;
    }
    bool byte(unsigned char& out) { return read(&out, 1); }
    /// Past a run of sub-blocks, its empty terminator included.
    bool skipSubBlocks() {
        for (unsigned char length = 1; length != 0; at += length)
            if (!byte(length)) return false;
        return true;
    }
};

/// The codes of one image's data, read from the sub-blocks after its code
/// size byte and turned into palette indices one at a time: codes of 1 +
/// the minimum code size up to 12 bits, least significant bit first. Its
/// table of 4096 entries takes about 32 KB: make it on the heap.
class ofGifCodes {
public:
    /// `minimumSize` 1 to 11.
    ofGifCodes(ofGifCursor& in, unsigned minimumSize);

    enum class step { index, end, broken, ranOut };

    /// The next index into `out`; `end` when the codes end (their end code,
    /// or the sub-blocks'), `broken` for a code not yet in the table,
    /// `ranOut` when the file ends inside the data.
    step next(unsigned& out);

    /// Where the last code read began, as a byte of the file.
    uint64_t codeAt() const { return lastCodeAt; }

    /// Past the rest of the data, to its terminator (data after the image's
    /// last pixel is not read as pixels); false when the file ends first.
    bool finish();

private:
    void restart();
    step expand(unsigned code, unsigned& out);
    step readCode(unsigned& code);
    uint16_t firstOf(unsigned code) const { return uint16_t(code < clear ? code : first[code]); }

    static constexpr unsigned tableSize = 4096;
    ofGifCursor& in;
    const unsigned clear, minimumSize;
    unsigned width = 0, available = 0;
    int previous = -1;
    // Each entry: the code of its string less its last index, that index,
    // and the string's first index.
    uint16_t prefix[tableSize] = {}, suffix[tableSize] = {}, first[tableSize] = {};
    uint16_t stack[tableSize + 1] = {};  ///< a string's indices, last first
    unsigned pending = 0;
    uint32_t buffer = 0;
    unsigned bits = 0, blockLeft = 0;
    bool ended = false, startsInNextByte = false;
    uint64_t lastCodeAt = 0, lastByteAt = 0;
};
