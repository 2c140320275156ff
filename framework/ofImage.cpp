// Image loading: the file decoded to 8-bit grey, RGB or RGBA pixels (rows top
// down, red first) by the accepted formats' decoder, then uploaded as one
// texture. Nothing is replaced until both steps have succeeded.
#include "ofImage.h"

#include <utility>

#include "ofImageFormats.h"
#include "ofLog.h"
#include "ofUtils.h"

bool ofImage::load(const std::string& path) {
    if (path.empty()) return false;
    ofDecodedImage decoded;
    if (!ofDecodeImage(ofToDataPath(path), ofTexture::maxTextureSize(), decoded)) return false;
    ofTexture next;
    if (!next.allocate(decoded.pixels.data(), decoded.width, decoded.height, decoded.channels)) return false;
    texture = std::move(next);
    width = decoded.width;
    height = decoded.height;
    channels = decoded.channels;
    return true;
}

ofTexture& ofImage::getTextureReference() {
    if (!texture.bAllocated()) ofLog(OF_LOG_WARNING, "ofImage - getTextureReference - texture is not allocated");
    return texture;
}

void ofImage::draw(float x, float y) { texture.draw(x, y); }

void ofImage::draw(float x, float y, float w, float h) { texture.draw(x, y, w, h); }
