// What a PNG says of its colours, taken in the order the format gives:
// a cICP chunk (coding-independent code points) where it names colours we
// show, then an ICC profile (iCCP), then sRGB, then the file's gamma (gAMA),
// with its chromaticities (cHRM) where it has them. With iCCP or sRGB
// present gAMA and cHRM are ignored. A gamma alone is applied for a display
// of gamma 2.2 (a value v is shown as v^(1/(2.2 g))), as browsers show it;
// gamma and chromaticities are converted to sRGB's primaries on that
// display, so that a file whose chromaticities are sRGB's shows as with its
// gamma alone. FreeImage's reader is told to apply none of it, so that no
// correction is applied twice.
#pragma once
#include <vector>

#include "ofPictureReaders.h"  // ofReaderInput

struct ofPngColour {
    enum class kind { asStored, profile, displayP3, gamma, chromaticities };
    kind how = kind::asStored;
    std::vector<unsigned char> profile;  ///< profile: the iCCP chunk's, inflated
    double gamma = 0;                    ///< gamma, chromaticities: gAMA's value (0.45455 for 1/2.2)
    double xy[8] = {};                   ///< chromaticities: white, red, green, blue (x, y each)
};

/// The colour information of the PNG in `source`, from its chunks before
/// the first IDAT; asStored when it has none, or none that changes a pixel.
ofPngColour ofReadPngColour(const ofReaderInput& source);

/// Applies `colour` to `height` rows of `width` pixels of `channels` (1, 3
/// or 4, alpha last and kept) from `top`, `stride` bytes apart, in place.
void ofApplyPngColour(const ofPngColour& colour, unsigned char* top, long stride, int width, int height, int channels,
                      bool blueFirst);
