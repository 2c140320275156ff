// Image loading: the file decoded to 8-bit grey, RGB or RGBA pixels by the
// accepted formats' decoder, then uploaded as one texture straight from the
// decoder's bitmap (no copy of the picture in between) and the bitmap freed.
// Nothing is replaced until both steps have succeeded.
#include "ofImage.h"

#include <utility>

#include "ofImageFormats.h"
#include "ofLog.h"
#include "ofUtils.h"

bool ofImage::load(const std::string& path) {
    if (path.empty()) return false;
    // The texture's storage is made while the pixels decode: on a software
    // renderer that costs as much as the upload itself.
    ofTexture next;
    ofDecodedBitmap decoded;
    auto readyTexture = [&](int w, int h, int c) { next.allocate(w, h, c); };
    if (!ofDecodeBitmap(ofToDataPath(path), ofTexture::maxTextureSize(), decoded, ofMaxDecodedBytes, readyTexture))
        return false;
    ofPixelRows rows;
    rows.top = decoded.topRow();
    rows.stride = decoded.rowStride();
    rows.width = decoded.width();
    rows.height = decoded.height();
    rows.channels = decoded.channels();
    rows.blueFirst = ofDecodedBitmap::blueFirst();
    if (!next.loadRows(rows)) {  // not readied, or not as the header promised
        next.clear();
        if (!next.allocate(rows)) return false;
    }
    decoded.reset();  // freed as soon as it is uploaded
    texture = std::move(next);
    width = rows.width;
    height = rows.height;
    channels = rows.channels;
    return true;
}

bool ofImage::loadPixels(const ofPixelRows& rows) {
    ofTexture next;
    if (!rows.top || !next.allocate(rows)) return false;
    texture = std::move(next);
    width = rows.width;
    height = rows.height;
    channels = rows.channels;
    return true;
}

ofTexture& ofImage::getTextureReference() {
    if (!texture.bAllocated()) ofLog(OF_LOG_WARNING, "ofImage - getTextureReference - texture is not allocated");
    return texture;
}

void ofImage::draw(float x, float y) { texture.draw(x, y); }

void ofImage::draw(float x, float y, float w, float h) { texture.draw(x, y, w, h); }
