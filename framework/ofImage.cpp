// Image loading: the picture source decodes the file to 8-bit grey, RGB or
// RGBA rows and hands them over where they lie (for the decoder process, in
// the shared memory it decoded into: no copy of the picture in between);
// they are uploaded as one texture. Nothing is replaced until both steps
// have succeeded.
#include "ofImage.h"

#include <utility>
#include <vector>

#include "ofLog.h"
#include "ofPartialPicture.h"
#include "ofPictureSource.h"
#include "ofUtils.h"

ofPictureResult ofImage::loadPicture(const std::string& path) { return loadPicture(path, nullptr); }

ofPictureResult ofImage::loadPicture(const std::string& path, ofAnimationPtr* frames) {
    if (path.empty()) return {ofRefusalKind::cannotBeRead, "no file was named"};
    ofPictureSource* source = ofGetPictureSource();
    if (!source) return {ofRefusalKind::decoderUnavailable, "no picture decoder is installed in this program"};
    // The texture's storage is made while the pixels decode: on a software
    // renderer that costs as much as the upload itself.
    // A picture decoded row by row is uploaded in strips as its rows come,
    // so that once the last is decoded only the last strip is left.
    ofTexture next;
    int uploadedRows = 0;  // from the top, each strip uploaded in turn
    ofPictureResult adopted(ofRefusalKind::damaged, "no pixels were decoded");
    ofPictureDelivery delivery;
    delivery.sized = [&](int w, int h, int c) { next.allocate(w, h, c); };
    delivery.rowsDone = [&](const ofPixelRows& rows, int firstRow, int endRow) {
        if (uploadedRows == firstRow && next.loadRows(rows, firstRow, endRow)) uploadedRows = endRow;
    };
    int rowsFromFile = -1;
    delivery.partial = [&](int rows) { rowsFromFile = rows; };
    delivery.decoded = [&](const ofPixelRows& rows) {
        if (rowsFromFile >= 0 && rowsFromFile < rows.height) adopted = adoptPartial(rows, rowsFromFile);
        else adopted = adopt(rows, next, uploadedRows > 0 && uploadedRows == rows.height);
    };
    ofAnimationPtr animation;
    if (frames)
        delivery.animated = [&](const ofAnimationPtr& all) {
            adopted = adopt(all->frame(0), next, false);
            if (adopted) animation = all;
        };
    const ofPictureResult decoded = source->load(ofToDataPath(path), ofTexture::maxTextureSize(), delivery);
    if (decoded && adopted && frames) *frames = animation;
    return decoded ? adopted : decoded;
}

ofPictureResult ofImage::showFrame(const ofPixelRows& rows) {
    if (texture.bAllocated() && rows.width == width && rows.height == height && rows.channels == channels &&
        texture.loadRows(rows)) {
        levels.clear();
        return {};
    }
    return loadRows(rows);
}

ofPictureResult ofImage::loadRows(const ofPixelRows& rows, int rowsFromFile) {
    if (rowsFromFile >= 0 && rowsFromFile < rows.height) return adoptPartial(rows, rowsFromFile);
    ofTexture next;
    return adopt(rows, next, false);
}

// The picture with an alpha channel: opaque above the rows the file gave,
// transparent below.
ofPictureResult ofImage::adoptPartial(const ofPixelRows& rows, int rowsFromFile) {
    std::vector<unsigned char> pixels;
    ofPixelRows withAlpha;
    if (!ofOpaqueAbove(rows, rowsFromFile, pixels, withAlpha))
        return {ofRefusalKind::outOfMemory, "there is not enough memory for its pixels"};
    ofTexture next;
    const ofPictureResult adopted = adopt(withAlpha, next, false);
    if (adopted) fileRows = rowsFromFile;
    return adopted;
}

ofPictureResult ofImage::adopt(const ofPixelRows& rows, ofTexture& next, bool uploaded) {
    if (!rows.top) return {ofRefusalKind::damaged, "no pixels were decoded"};
    if (!uploaded && !next.loadRows(rows)) {  // not readied, or not as the header promised
        next.clear();
        if (!next.allocate(rows)) return uploadRefused(rows);
    }
    texture = std::move(next);
    levels.clear();
    width = rows.width;
    height = rows.height;
    channels = rows.channels;
    fileRows = rows.height;
    return {};
}

ofPictureResult ofImage::uploadRefused(const ofPixelRows& rows) {
    const int limit = ofTexture::maxTextureSize();
    if (rows.width > limit || rows.height > limit)
        return ofPictureResult::tooLargeForCard(uint64_t(rows.width), uint64_t(rows.height), uint64_t(limit));
    return {ofRefusalKind::tooLargeForCard, "the graphics card could not take its " + std::to_string(rows.width) +
                                                " x " + std::to_string(rows.height) + " pixels"};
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
