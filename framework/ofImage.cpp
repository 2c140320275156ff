// Image loading: the picture source decodes the file to 8-bit grey, RGB or
// RGBA rows and hands them over where they lie (for the decoder process, in
// the shared memory it decoded into: no copy of the picture in between);
// they are uploaded as one texture, or in tiles past the card's side limit.
// Nothing is replaced until both steps have succeeded.
#include "ofImage.h"

#include <algorithm>
#include <limits>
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
    // The reduced levels the whole picture is shown from are drawn from
    // each strip as it goes up, so that they are ready with the last one.
    ofTextureTiles next;
    ofTextureLevels nextLevels;
    bool levelsComing = false;
    int uploadedRows = 0;  // from the top, each strip uploaded in turn
    ofPictureResult adopted(ofRefusalKind::damaged, "no pixels were decoded");
    ofPictureDelivery delivery;
    delivery.sized = [&](int w, int h, int c) {
        if (!next.allocate(w, h, c) || !(shownWidth > 0) || !(shownHeight > 0)) return;
        const float fit = std::min({1.0f, shownWidth / float(w), shownHeight / float(h)});
        levelsComing = nextLevels.beginRows(next, ofTextureLevels::levelFor(fit));
    };
    delivery.rowsDone = [&](const ofPixelRows& rows, int firstRow, int endRow) {
        if (uploadedRows != firstRow || !next.loadRows(rows, firstRow, endRow)) return;
        uploadedRows = endRow;
        if (levelsComing) levelsComing = nextLevels.addRows(next, endRow);
    };
    int rowsFromFile = -1;
    delivery.partial = [&](int rows) { rowsFromFile = rows; };
    delivery.decoded = [&](const ofPixelRows& rows) {
        const bool uploaded = uploadedRows > 0 && uploadedRows == rows.height;
        if (rowsFromFile >= 0 && rowsFromFile < rows.height) {
            adopted = adoptPartial(rows, rowsFromFile);
        } else {
            adopted = adopt(rows, next, uploaded);
            if (adopted && uploaded && levelsComing) levels = std::move(nextLevels);
        }
    };
    ofAnimationPtr animation;
    if (frames)
        delivery.animated = [&](const ofAnimationPtr& all) {
            adopted = adopt(all->frame(0), next, false);
            if (adopted) animation = all;
        };
    // No side is too long for the card: a longer one goes up in tiles.
    const ofPictureResult decoded = source->load(ofToDataPath(path), std::numeric_limits<int>::max(), delivery);
    if (decoded && adopted && frames) *frames = animation;
    return decoded ? adopted : decoded;
}

ofPictureResult ofImage::showFrame(const ofPixelRows& rows) {
    if (tiles.bAllocated() && rows.width == width && rows.height == height && rows.channels == channels &&
        tiles.loadRows(rows)) {
        levels.clear();
        return {};
    }
    return loadRows(rows);
}

ofPictureResult ofImage::loadRows(const ofPixelRows& rows, int rowsFromFile) {
    if (rowsFromFile >= 0 && rowsFromFile < rows.height) return adoptPartial(rows, rowsFromFile);
    ofTextureTiles next;
    return adopt(rows, next, false);
}

// The picture with an alpha channel: opaque above the rows the file gave,
// transparent below.
ofPictureResult ofImage::adoptPartial(const ofPixelRows& rows, int rowsFromFile) {
    std::vector<unsigned char> pixels;
    ofPixelRows withAlpha;
    if (!ofOpaqueAbove(rows, rowsFromFile, pixels, withAlpha))
        return {ofRefusalKind::outOfMemory, "there is not enough memory for its pixels"};
    ofTextureTiles next;
    const ofPictureResult adopted = adopt(withAlpha, next, false);
    if (adopted) fileRows = rowsFromFile;
    return adopted;
}

ofPictureResult ofImage::adopt(const ofPixelRows& rows, ofTextureTiles& next, bool uploaded) {
    if (!rows.top) return {ofRefusalKind::damaged, "no pixels were decoded"};
    if (!uploaded && !next.loadRows(rows)) {  // not readied, or not as the header promised
        next.clear();
        if (!next.allocate(rows)) return uploadRefused(rows);
    }
    retire();
    tiles = std::move(next);
    width = rows.width;
    height = rows.height;
    channels = rows.channels;
    fileRows = rows.height;
    return {};
}

ofPictureResult ofImage::uploadRefused(const ofPixelRows& rows) {
    return {ofRefusalKind::tooLargeForCard, "the graphics card could not take its " + std::to_string(rows.width) +
                                                " x " + std::to_string(rows.height) + " pixels"};
}

namespace {

// A picture replaced, with what was made from it, kept until the frame that
// shows its successor is on the screen: freeing a big texture takes
// milliseconds, which that frame need not wait for.
struct retiredPicture {
    ofTextureTiles tiles;
    ofTextureLevels levels;
    std::map<std::tuple<int, int, int, int, int>, std::unique_ptr<ofTexture>> parts;
};

// Never destroyed: at the program's end there may be no context left to
// free textures in.
std::vector<std::unique_ptr<retiredPicture>>& retiredPictures() {
    static auto* list = new std::vector<std::unique_ptr<retiredPicture>>;
    return *list;
}

// Without a main loop to free them (a test, the renderer) no more are kept
// than the viewer's two pictures.
constexpr size_t retiredKept = 2;

}  // namespace

void ofImage::retire() {
    std::vector<std::unique_ptr<retiredPicture>>& list = retiredPictures();
    while (list.size() >= retiredKept) list.erase(list.begin());
    if (tiles.bAllocated()) {
        auto old = std::make_unique<retiredPicture>();
        old->tiles = std::move(tiles);
        old->levels = std::move(levels);
        old->parts = std::move(parts);
        list.push_back(std::move(old));
    }
    tiles.clear();
    levels.clear();
    parts.clear();
}

void ofFreeReplacedPictures() { retiredPictures().clear(); }

ofTexture& ofImage::getTextureReference() {
    if (!tiles.bAllocated()) ofLog(OF_LOG_WARNING, "ofImage - getTextureReference - texture is not allocated");
    return tiles.first();
}

ofTextureTiles* ofImage::getLevel(int k) {
    if (!tiles.bAllocated()) return nullptr;
    return k <= 0 ? &tiles : levels.level(tiles, k);
}

namespace {

// [first, first + count) of a side `size` long as a clamped texture holds
// what the picture shows there: where it begins past the edge, the last
// pixel alone.
void clampedSpan(int first, int count, int size, int& from, int& to) {
    from = std::max(0, std::min(first, size - 1));
    to = std::max(from + 1, std::min(first + count, size));
}

}  // namespace

ofTexture* ofImage::getPart(int k, int x, int y, int w, int h) {
    ofTextureTiles* level = getLevel(k);
    if (!level || w <= 0 || h <= 0) return nullptr;
    if (level->single() && x == 0 && y == 0) return &level->first();
    std::unique_ptr<ofTexture>& part = parts[{k, x, y, w, h}];
    if (part) return part.get();
    int x0, x1, y0, y1;
    clampedSpan(x, w, int(level->getWidth()), x0, x1);
    clampedSpan(y, h, int(level->getHeight()), y0, y1);
    auto made = std::make_unique<ofTexture>();
    if (!made->allocate(x1 - x0, y1 - y0, 4) ||
        !ofTextureTiles::drawInto(*made, *level, float(x0), float(y0), float(x1 - x0), float(y1 - y0))) {
        parts.erase({k, x, y, w, h});
        return nullptr;
    }
    part = std::move(made);
    return part.get();
}

void ofImage::draw(float x, float y) { tiles.draw(x, y); }

void ofImage::draw(float x, float y, float w, float h) { tiles.draw(x, y, w, h); }
