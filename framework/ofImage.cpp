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
    // so that once the last is decoded only the last strip is left, and
    // the reduced levels the whole picture is shown from are drawn from
    // each strip as it goes up, so that they are ready with the last one.
    dropRows();
    ofPictureResult adopted(ofRefusalKind::damaged, "no pixels were decoded");
    ofPictureDelivery delivery;
    delivery.sized = [&](int w, int h, int c) { beginRows(w, h, c); };
    delivery.rowsDone = [&](const ofPixelRows& rows, int, int endRow) { addRows(rows, endRow); };
    int rowsFromFile = -1;
    delivery.partial = [&](int rows) { rowsFromFile = rows; };
    delivery.decoded = [&](const ofPixelRows& rows) { adopted = endRows(rows, rowsFromFile); };
    ofAnimationPtr animation;
    if (frames)
        delivery.animated = [&](const ofAnimationPtr& all) {
            dropRows();
            ofTextureTiles next;
            adopted = adopt(all->frame(0), next, false);
            if (adopted) animation = all;
        };
    // No side is too long for the card: a longer one goes up in tiles.
    const ofPictureResult decoded = source->load(ofToDataPath(path), std::numeric_limits<int>::max(), delivery);
    dropRows();  // what came of a picture that failed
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

// A picture replaced, with what was made from it, kept until the frame that
// shows its successor is on the screen: freeing a big texture takes
// milliseconds, which that frame need not wait for. Its textures are kept
// after that as a spare.
struct ofImage::retiredPicture {
    ofTextureTiles tiles;
    ofTextureLevels levels;
    std::map<std::tuple<int, int, int, int, int>, std::unique_ptr<ofTexture>> parts;
};

namespace {

using retiredList = std::vector<std::unique_ptr<ofImage::retiredPicture>>;

// Never destroyed: at the program's end there may be no context left to
// free textures in.
retiredList& retiredPictures() {
    static auto* list = new retiredList;
    return *list;
}
retiredList& sparePictures() {
    static auto* list = new retiredList;
    return *list;
}

// Without a main loop to free them (a test, the renderer) no more are kept
// than the viewer's two pictures; as many spares.
constexpr size_t retiredKept = 2, sparesKept = 2;

// Whether `t` holds a picture of w x h pixels of c channels.
bool holds(ofTextureTiles& t, int w, int h, int c) {
    return t.bAllocated() && int(t.getWidth()) == w && int(t.getHeight()) == h && t.channels() == c;
}

// The spare of a picture of w x h pixels of c channels; end() when none is.
retiredList::iterator spareOf(int w, int h, int c) {
    retiredList& spares = sparePictures();
    return std::find_if(spares.begin(), spares.end(),
                        [&](const std::unique_ptr<ofImage::retiredPicture>& spare) { return holds(spare->tiles, w, h, c); });
}

}  // namespace

std::unique_ptr<ofImage::retiredPicture> ofImage::takeSparePicture(int w, int h, int c) {
    const retiredList::iterator spare = spareOf(w, h, c);
    if (spare == sparePictures().end()) return nullptr;
    std::unique_ptr<retiredPicture> taken = std::move(*spare);
    sparePictures().erase(spare);
    return taken;
}

bool ofImage::rowsGoUpAtOnce(int w, int h, int c) const {
    return coming.tiles.bAllocated() || spareOf(w, h, c) != sparePictures().end();
}

bool ofImage::beginRows(int w, int h, int c) {
    dropRows();
    std::unique_ptr<retiredPicture> spare = takeSparePicture(w, h, c);
    if (spare) coming.tiles = std::move(spare->tiles);  // drawn over strip by strip, every row
    else if (!coming.tiles.allocate(w, h, c)) return false;
    if (shownWidth > 0 && shownHeight > 0) {
        const float fit = std::min({1.0f, shownWidth / float(w), shownHeight / float(h)});
        coming.levelsComing = coming.levels.beginRows(coming.tiles, ofTextureLevels::levelFor(fit),
                                                      spare ? &spare->levels : nullptr);
    }
    return true;
}

bool ofImage::addRows(const ofPixelRows& rows, int endRow) {
    if (coming.failed) return false;
    ofTextureTiles& next = coming.tiles;
    const bool readied = holds(next, rows.width, rows.height, rows.channels);
    // Readied for a promise the rows do not keep: made again for the rows,
    // unless some went up already.
    if (!readied && (coming.uploadedRows > 0 || !beginRows(rows.width, rows.height, rows.channels))) {
        coming.failed = true;
        return false;
    }
    if (endRow <= coming.uploadedRows) return true;
    if (!next.loadRows(rows, coming.uploadedRows, endRow)) {
        coming.failed = true;
        return false;
    }
    coming.uploadedRows = endRow;
    if (coming.levelsComing) coming.levelsComing = coming.levels.addRows(next, endRow);
    return true;
}

ofPictureResult ofImage::endRows(const ofPixelRows& rows, int rowsFromFile) {
    const bool part = rowsFromFile >= 0 && rowsFromFile < rows.height;
    // Rows of four channels the file did not give are zero, transparent
    // already: as they came, the picture is the one adoptPartial makes.
    if (part && rows.channels != 4) {
        dropRows();
        return adoptPartial(rows, rowsFromFile);
    }
    const bool uploaded = rows.top && addRows(rows, rows.height);
    ofTextureTiles next = std::move(coming.tiles);
    ofTextureLevels nextLevels = std::move(coming.levels);
    const bool levelsMade = uploaded && coming.levelsComing;
    dropRows();
    const ofPictureResult adopted = adopt(rows, next, uploaded);
    if (adopted && levelsMade) levels = std::move(nextLevels);
    if (adopted && part) fileRows = rowsFromFile;
    return adopted;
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
    preview = previewPicture();
    tiles = std::move(next);
    width = rows.width;
    height = rows.height;
    channels = rows.channels;
    fileRows = rows.height;
    return {};
}

ofPictureResult ofImage::uploadRefused(const ofPixelRows& rows) {
    return {ofRefusalKind::tooLarge, "the graphics card could not take its " + std::to_string(rows.width) +
                                                " x " + std::to_string(rows.height) + " pixels"};
}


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

void ofFreeReplacedPictures() {
    retiredList& retired = retiredPictures();
    if (retired.empty()) return;
    retiredList& spares = sparePictures();
    for (std::unique_ptr<ofImage::retiredPicture>& old : retired) {
        old->parts.clear();
        spares.push_back(std::move(old));
    }
    retired.clear();
    while (spares.size() > sparesKept) spares.erase(spares.begin());
}

void ofFreeSparePictures() { sparePictures().clear(); }

bool ofImage::showPreview(const ofPixelRows& rows, int w, int h, int level) {
    previewPicture next;
    if (level < 1 || w < 1 || h < 1 || !next.tiles.allocate(rows)) return false;
    next.level = level;
    next.width = w;
    next.height = h;
    preview = std::move(next);
    parts.clear();  // made of the level of the picture shown before
    return true;
}

void ofImage::dropPreview() {
    if (!showsPreview()) return;
    preview = previewPicture();
    parts.clear();
}

ofTexture& ofImage::getTextureReference() {
    if (showsPreview()) return preview.tiles.first();
    if (!tiles.bAllocated()) ofLog(OF_LOG_WARNING, "ofImage - getTextureReference - texture is not allocated");
    return tiles.first();
}

ofTextureTiles* ofImage::getLevel(int k) {
    // A preview is its level and the ones below it, nothing finer.
    if (showsPreview()) return k < preview.level ? nullptr : preview.levels.level(preview.tiles, k - preview.level);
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

void ofImage::draw(float x, float y) { draw(x, y, getWidth(), getHeight()); }

void ofImage::draw(float x, float y, float w, float h) {
    if (showsPreview()) preview.tiles.draw(x, y, w, h);
    else tiles.draw(x, y, w, h);
}
