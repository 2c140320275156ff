// The conversion of a decoded bitmap to the layouts the programs take:
// 8-bit grey (1 channel), RGB (3) or RGBA (4), 8 bits a channel.
#pragma once
#include <FreeImage.h>

#include <cstdint>

#include "ofBitmapOwner.h"
#include "ofImageFormats.h"

/// What a decoded layout becomes: 8-bit grey (1 channel), 24-bit (3) or
/// 32-bit (4), and whether that takes a converted copy. Without pixels (a
/// header) a 32-bit BMP counts as converted, the dearer case.
struct ofLayoutPlan {
    int channels = 0;  ///< 0: cannot be converted
    bool converts = false;
};

ofLayoutPlan ofPlanLayout(FIBITMAP* dib, FREE_IMAGE_FORMAT format);

/// Everything a load of `dib` holds at once, as ofMaxDecodedBytes counts it;
/// `ownBytes` are buffers of our own.
uint64_t ofLoadBytes(FIBITMAP* dib, const ofLayoutPlan& plan, bool turnedCopy, uint64_t ownBytes);

/// The decoded picture in the layout `plan` names; null when it cannot be
/// converted. A picture already in that layout is handed back as it is: a
/// copy of 24 megapixels costs more than the decode of many files.
ofBitmapPtr ofToStandardLayout(ofBitmapPtr decoded, const ofLayoutPlan& plan);

/// Both sides 1 to maxSide.
bool ofFitsSide(FIBITMAP* dib, int maxSide);

/// Rows top down, red first, tightly packed; false when memory runs out.
bool ofCopyPixels(const ofDecodedBitmap& bitmap, ofDecodedImage& out);
