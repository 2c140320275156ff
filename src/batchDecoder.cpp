// The batch's decoding step, done by the framework's in-process decoder.
#include "batchDecoder.h"

// The rows point into the bitmap, so both are cleared together.
void batchPicture::reset() {
    bitmap.reset();
    pixelRows = ofPixelRows();
}

bool batchDecoder::decode(const std::string& path, int maxSide, uint64_t maxBytes, batchPicture& out) {
    out.reset();
    // Fills the rows only after a successful decode; on failure they stay as reset() left them,
    // with a null top.
    if (!ofDecodeBitmap(path, maxSide, out.bitmap, maxBytes)) return false;
    out.pixelRows.top = out.bitmap.topRow();
    out.pixelRows.stride = out.bitmap.rowStride();
    out.pixelRows.width = out.bitmap.width();
    out.pixelRows.height = out.bitmap.height();
    out.pixelRows.channels = out.bitmap.channels();
    out.pixelRows.blueFirst = ofDecodedBitmap::blueFirst();
    return true;
}
