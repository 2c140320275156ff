// A baseline JPEG decoded with libjpeg row by row, straight into memory the
// caller gives, telling the caller how many rows from the top are done as
// they come: the decoder process writes them into the shared memory the
// program has already mapped, and the program uploads finished strips while
// the rest decodes. FreeImage decodes a picture in one call and gives no
// row before the last.
//
// The same library and settings as FreeImage's own JPEG reader, so the
// pixels are the same; only the layout differs (rows top down, packed).
#pragma once
#include <cstddef>
#include <functional>

#include "ofPictureReaders.h"  // ofReaderInput

/// Where the rows go, and what the picture must be (as its header
/// promised): for a JPEG 1 channel for a grey picture, 3 for colour (or 4,
/// the fourth byte 255, red first). Shared
/// with the PNG rows (ofPngRows.h).
struct ofRowTarget {
    unsigned char* top = nullptr;  ///< row y at top + y * stride
    size_t stride = 0;
    int width = 0, height = 0, channels = 0;
    bool blueFirst = false;  ///< colour bytes blue, green, red
    /// For a JPEG: decoded at 1 / this of its sides (1, 2, 4 or 8), each
    /// side rounded up to `width` and `height`.
    int scaleDenominator = 1;
};

/// Called as rows are done, with how many from the top; false stops the
/// decode (which then fails).
using ofRowsDone = std::function<bool(int rows)>;

/// Decodes the JPEG in `source`, from its start, into `target`. True when
/// every row came from the file as it stands: false for a file that ends
/// early (libjpeg would fill the rest with grey), a damaged one, one that is
/// not as promised (size, components, progressive) or a stop; the rows may
/// then be partly written. Allocates only libjpeg's own few row buffers.
/// `endedEarly`, when given, tells whether it failed because the file ended
/// (the rows rowsDone was told of are then sound: a row group is done only
/// once all of its data was read).
/// At an eighth of its sides, a JPEG that ofDecodeJpegEighth takes comes
/// from it (the file read whole, on ofSetJpegThreads threads), with its
/// colour profile applied; every other one from libjpeg.
bool ofDecodeJpegRows(const ofReaderInput& source, const ofRowTarget& target, const ofRowsDone& rowsDone,
                      bool* endedEarly = nullptr);

/// How many threads an eighth-size decode reads a scan with (1 at first).
/// Set before the decoder confines itself: inside, the processors it may
/// run on cannot be asked.
void ofSetJpegThreads(int threads);
