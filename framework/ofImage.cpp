// Image loading: the file decoded to 8-bit grey, RGB or RGBA pixels in the
// decoder process, then uploaded as one texture straight from the shared
// memory it hands back (no copy of the picture in between) and the memory
// let go. Nothing is replaced until both steps have succeeded.
#include "ofImage.h"

#include <utility>

#include "ofLog.h"
#include "ofPictureRefusal.h"
#include "ofUtils.h"

bool ofImage::load(const std::string& path) {
    if (path.empty()) {
        loadError = "no file was named";
        return false;
    }
    // The texture's storage is made while the pixels decode: on a software
    // renderer that costs as much as the upload itself.
    // A picture decoded row by row is uploaded in strips as its rows come,
    // so that once the last is decoded only the last strip is left.
    ofTexture next;
    ofDecodedPicture picture;
    auto readyTexture = [&](int w, int h, int c) { next.allocate(w, h, c); };
    int uploadedRows = 0;  // from the top, each strip uploaded in turn
    auto uploadStrip = [&](const ofPixelRows& rows, int firstRow, int endRow) {
        if (uploadedRows == firstRow && next.loadRows(rows, firstRow, endRow)) uploadedRows = endRow;
    };
    ofImageDecoder& decoder = ofSharedImageDecoder();
    if (!decoder.decode(ofToDataPath(path), ofTexture::maxTextureSize(), ofMaxDecodedBytes, picture, readyTexture,
                        uploadStrip)) {
        loadError = decoder.failure();
        return false;
    }
    if (uploadedRows > 0 && uploadedRows == picture.rows().height) return adoptUploaded(picture, next);
    return adopt(picture, next);
}

bool ofImage::load(const ofDecodedPicture& picture) {
    ofTexture next;
    return adopt(picture, next);
}

bool ofImage::adopt(const ofDecodedPicture& picture, ofTexture& next) {
    if (picture.empty()) {
        loadError = "no pixels were decoded";
        return false;
    }
    const ofPixelRows& rows = picture.rows();
    if (!next.loadRows(rows)) {  // not readied, or not as the header promised
        next.clear();
        if (!next.allocate(rows)) {
            loadError = uploadError(rows);
            return false;
        }
    }
    texture = std::move(next);
    levels.clear();
    loadError.clear();
    width = rows.width;
    height = rows.height;
    channels = rows.channels;
    loadError.clear();
    return true;
}

bool ofImage::adoptUploaded(const ofDecodedPicture& picture, ofTexture& uploaded) {
    const ofPixelRows& rows = picture.rows();
    texture = std::move(uploaded);
    levels.clear();
    loadError.clear();
    width = rows.width;
    height = rows.height;
    channels = rows.channels;
    loadError.clear();
    return true;
}

std::string ofImage::uploadError(const ofPixelRows& rows) {
    const int limit = ofTexture::maxTextureSize();
    if (rows.width > limit || rows.height > limit)
        return ofTooLargeForCardReason(uint64_t(rows.width), uint64_t(rows.height), uint64_t(limit));
    return "the graphics card could not take its " + std::to_string(rows.width) + " x " + std::to_string(rows.height) +
           " pixels";
}

ofTexture& ofImage::getTextureReference() {
    if (!texture.bAllocated()) ofLog(OF_LOG_WARNING, "ofImage - getTextureReference - texture is not allocated");
    return texture;
}

ofTexture* ofImage::getReducedTexture(int k) {
    if (!texture.bAllocated()) return nullptr;
    return k <= 0 ? &texture : levels.level(texture, k);
}

void ofImage::draw(float x, float y) { texture.draw(x, y); }

void ofImage::draw(float x, float y, float w, float h) { texture.draw(x, y, w, h); }
