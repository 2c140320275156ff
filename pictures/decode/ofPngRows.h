// A plain 8-bit PNG decoded with libpng row by row, straight into memory the
// caller gives, telling the caller how many rows from the top are done as
// they come (as ofJpegRows.h does for JPEG): the program uploads finished
// strips while the rest decodes. FreeImage decodes a picture in one call.
//
// Only the forms whose pixels FreeImage hands over as they are stored: 8
// bits per channel, grey, RGB or RGBA, not interlaced, with no transparency
// chunk and no colour-space chunk (code points, gamma, sRGB, ICC, chromaticities,
// significant bits) that a reader might apply. Others are decoded whole.
#pragma once
#include <functional>
#include <vector>

#include "ofJpegRows.h"      // ofRowTarget, ofRowsDone
#include "ofPictureReaders.h"  // ofReaderInput

/// Whether the PNG in `source` is of the form decoded row by row (its
/// chunks before the first IDAT read to tell).
bool ofPngDecodesRowByRow(const ofReaderInput& source);

/// Decodes the PNG in `source`, from its start, into `target` (1, 3 or 4
/// channels as the picture has them). True when every row came from the
/// file as it stands; false for a file that ends early, is damaged beyond
/// what libpng works around with a warning (as FreeImage's reader, it goes
/// on after warnings), is not as promised, or a stop. The rows may be
/// partly written; `endedEarly`, when given, tells whether it failed
/// because the file ended (the rows rowsDone was told of are then sound).
bool ofDecodePngRows(const ofReaderInput& source, const ofRowTarget& target, const ofRowsDone& rowsDone,
                     bool* endedEarly = nullptr);

/// The colour profile of the PNG in `source` (its iCCP chunk, inflated, at
/// most a few megabytes), which FreeImage's reader does not keep; false
/// when there is none or it is damaged.
bool ofReadPngProfile(const ofReaderInput& source, std::vector<unsigned char>& profile);
