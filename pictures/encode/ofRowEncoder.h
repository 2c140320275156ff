// Writing a picture into an open file as its rows come, top row first, so
// that a picture being drawn band by band is encoded while the rest is
// drawn: JPEG row by row through libjpeg, PNG by strips on all cores (see
// ofPngEncoder.h); WebP and TIFF, whose writers take a whole picture, are
// gathered and written at the end. The bytes of a file do not depend on how
// its rows were cut on the way in.
#pragma once
#include <memory>
#include <string>

#include "ofPixelRows.h"

struct ofImageSaveOptions;

class ofRowEncoder {
public:
    virtual ~ofRowEncoder() = default;
    /// The next rows, red or blue first, with at least the file's channels
    /// (a fourth is left out of a file of three). False once anything has
    /// failed, with the reason in error().
    virtual bool addRows(const ofPixelRows& rows) = 0;
    /// After the last row: writes the rest of the file. True when all of it
    /// was written.
    virtual bool finish() = 0;
    const std::string& error() const { return why; }

protected:
    std::string why;
};

/// The encoder of `options.type` for a picture of width x height with
/// `channels` (3 or 4; a JPEG keeps three), writing into `fd`. Never null;
/// an encoder that cannot start fails its first addRows.
std::unique_ptr<ofRowEncoder> ofMakeRowEncoder(int fd, int width, int height, int channels,
                                               const ofImageSaveOptions& options);
