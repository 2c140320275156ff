// The list of image formats the decoder accepts, each with what FreeImage's
// reader needs to be told and the checks (and repairs) of our own that run
// before it reads a file; and the budget a load is charged by.
#pragma once
#include <FreeImage.h>

#include <cstdint>
#include <string>

#include "ofPictureBudget.h"
#include "ofPictureResult.h"
#include "ofTrackedFile.h"

// What a load holds at once (see ofMaxDecodedBytes): the decoder's bitmap
// (twice while a JPEG turns to its EXIF orientation), its converted copy,
// buffers of our own or of the decoder's, and the texture. The picture is
// handed to the program where the decoder put it, in shared memory, so the
// hand-over adds nothing (but for small pictures, copied: a few megabytes).
struct ofLoadCost {
    uint64_t ownBuffers = 0;
    uint64_t decoded = 0;
    bool turnedCopy = false;
    uint64_t converted = 0;  ///< 0 when the decoded bitmap is already in the final layout
    uint64_t texture = 0;

    uint64_t total() const { return ownBuffers + decoded * (turnedCopy ? 2 : 1) + converted + texture; }
};

/// A picture whose final layout is not yet known: the dearest case, a bitmap
/// of `decodedBits` converted to RGBA.
ofLoadCost ofWorstCost(uint64_t width, uint64_t height, unsigned decodedBits);

/// What the caller takes: sides of 1 to maxSide, at most maxBytes held.
/// Each check answers with the refusal when the picture is past it.
struct ofDecodeLimits {
    int maxSide = 0;
    uint64_t maxBytes = 0;
    /// Set by a check once the header has shown the file to be of its
    /// format (for formats without a signature): a file taken for one by its
    /// name whose check then fails is a damaged file of that format, not a
    /// file of another kind.
    mutable bool formatShown = false;

    /// A size at all (else damaged), and neither side over maxSide.
    ofPictureResult sidesFit(uint64_t width, uint64_t height) const;
    /// Neither side over maxSide (0 allowed): else too large for the card.
    ofPictureResult neitherSideOver(uint64_t width, uint64_t height) const;
    /// At most maxBytes: else too large for memory.
    ofPictureResult bytesFit(uint64_t width, uint64_t height, uint64_t bytes) const;
};

/// A format's checks (and repairs) of our own before its reader runs; see
/// ofAcceptedFormat::prepare.
using ofFormatCheck = ofPictureResult (*)(ofTrackedFile& file, const ofDecodeLimits& limits, ofPicturePromise& promise);

struct ofAcceptedFormat {
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    int loadFlags = 0;
    // libjpeg fills a fixed-size buffer, so its last read of a complete
    // file comes back short; it runs out of file only when a read brings
    // nothing.
    bool readsAhead = false;
    // libjpeg warns about oddities it repairs that are common in complete,
    // sound camera files; other readers only complain about real damage.
    bool warnsOnSoundFiles = false;
    // Checks (and repairs) of our own where FreeImage's reader is not to be
    // trusted with the file as it is; a refusal refuses the file. Where the
    // check reads the size itself it fills `promise` (its width set).
    ofFormatCheck prepare = nullptr;
    // FreeImage turns a JPEG to its EXIF orientation into a second bitmap of
    // the same size before freeing the first.
    bool turnedCopy = false;
};

/// The accepted format `format`, or null when it is not accepted.
const ofAcceptedFormat* ofFindAcceptedFormat(int format);

/// The format of `file` by its content, by `name`'s ending where the content
/// says nothing (`byName` then set).
FREE_IMAGE_FORMAT ofDetectFormat(ofTrackedFile& file, const std::string& name, bool* byName = nullptr);
