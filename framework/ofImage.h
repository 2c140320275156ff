// A picture file's pixels held as a texture.
//
// The framework decodes nothing itself: load(path) asks the program's
// picture source (ofPictureSource.h), which the program installs at start;
// the viewer's and the renderer's is their sandboxed decoder process. The
// rows it hands over are uploaded in strips as they come, and the texture
// is made while the pixels decode. Any failure leaves the image exactly as
// it was. A picture with a side past the card's limit is held in tiles
// (ofTextureTiles) and drawn by them.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "ofAnimation.h"
#include "ofBaseDraws.h"
#include "ofPictureResult.h"
#include "ofPixelRows.h"
#include "ofTexture.h"
#include "ofTextureLevels.h"

class ofImage : public ofBaseDraws {
public:
    /// A replaced picture on its way to being freed, or kept as a spare.
    struct retiredPicture;

    /// Loads `path` (data path rule applied) through the program's picture
    /// source. True on success; on any failure (an empty path, a missing,
    /// unreadable, damaged or truncated file, a folder, no image of an
    /// accepted format, more pixels than the card takes, no source
    /// installed) false, silently, and the previous picture stays.
    bool load(const std::string& path) { return bool(loadPicture(path)); }
    /// The same load, with why it was refused.
    ofPictureResult loadPicture(const std::string& path);
    /// The same load, an animation (an animated GIF or WebP) coming whole:
    /// its frames into `*frames` and the first of them into the texture; a
    /// still picture leaves `*frames` null. With a null `frames`, as above.
    ofPictureResult loadPicture(const std::string& path, ofAnimationPtr* frames);
    /// Puts `rows` (another frame of the picture shown) into the texture in
    /// place when they are of its size and kind, else uploads them as
    /// loadRows does.
    ofPictureResult showFrame(const ofPixelRows& rows);
    /// Uploads pixels decoded before (on any thread, by a source of its
    /// own); the same rule: refused, and the previous picture stays. With
    /// `rowsFromFile` below the height, only the rows above it are the
    /// picture's (see shownRows).
    ofPictureResult loadRows(const ofPixelRows& rows, int rowsFromFile = -1);
    /// A picture whose rows come from the top, strip by strip, as a decode
    /// elsewhere (another thread's) makes them: uploads rows up to `endRow`
    /// - 1 of `rows` (the whole picture, readable at least that far) that
    /// are not up yet, its textures made at the first strip, and draws the
    /// reduced levels the whole view is shown from (showWholeWithin) from
    /// each strip as it goes up. The picture shown stays until endRows
    /// makes this one the image's. False once a strip did not go up (its
    /// rows then go up whole at endRows).
    bool addRows(const ofPixelRows& rows, int endRow);
    /// Makes the picture whose rows came by addRows the image's (rows not
    /// yet up uploaded now), as loadRows makes `rows` the image's, with the
    /// same failure rule and `rowsFromFile`.
    ofPictureResult endRows(const ofPixelRows& rows, int rowsFromFile = -1);
    /// Lets a picture that came by addRows go unshown.
    void dropRows() { coming = comingPicture(); }
    /// Whether the first strip of a picture of this size and kind finds its
    /// textures made already (by this picture's first strips, or a spare),
    /// so that it goes up without their making's wait.
    bool rowsGoUpAtOnce(int width, int height, int channels) const;

    /// A first look at a picture that is still decoding: `rows` are the
    /// picture of `width` x `height` at 1 / 2^`level` of its sides (decoded
    /// at that fraction), shown in its place as that level of it (and the
    /// levels below it, made from it), the picture's size taken as its
    /// own, until the picture itself comes (endRows, loadRows) or
    /// dropPreview. False, nothing changed, when the card refuses it.
    bool showPreview(const ofPixelRows& rows, int width, int height, int level);
    /// Shows the picture shown before showPreview again.
    void dropPreview();
    bool showsPreview() const { return preview.tiles.bAllocated(); }

    /// How many rows from the top the last loaded picture's file gave: its
    /// height, or fewer for a file that ended early (from a source that
    /// accepts such files), whose other rows are transparent.
    int shownRows() const { return fileRows; }

    /// The size of the area the picture will be shown whole in: the reduced
    /// levels that view draws from are made while a picture that decodes
    /// row by row loads (0 x 0, the default: made at their first draw).
    void showWholeWithin(float width, float height) {
        shownWidth = width;
        shownHeight = height;
    }
    float shownWholeWidth() const { return shownWidth; }
    float shownWholeHeight() const { return shownHeight; }

    /// At native size, top-left corner at (x, y); nothing while unloaded.
    void draw(float x, float y) override;
    /// Stretched to w by h, top-left corner at (x, y).
    void draw(float x, float y, float w, float h) override;
    /// Size in pixels; 0 while nothing was ever loaded.
    float getWidth() override { return float(showsPreview() ? preview.width : width); }
    float getHeight() override { return float(showsPreview() ? preview.height : height); }
    /// 1 (grey), 3 (RGB) or 4 (RGBA, or RGB with a filler byte, as the
    /// viewer has its JPEGs decoded: alpha 255); 0 while unloaded.
    int getChannels() const { return channels; }

    /// The texture (of a picture in tiles, its top-left tile); logs a
    /// warning when nothing was ever loaded.
    ofTexture& getTextureReference();
    /// Whether the picture is held in more than one texture.
    bool isTiled() const { return !showsPreview() && tiles.bAllocated() && !tiles.single(); }
    /// The picture at 1 / 2^k of its size, for drawing it small (see
    /// ofTextureLevels); the picture's own textures for 0; null while
    /// unloaded or when the level cannot be made.
    ofTextureTiles* getLevel(int k);
    /// How many reduced levels are made so far.
    int levelsMade() const { return levels.levelsMade(); }
    /// Level k's pixels from (x, y) on, w x h of them at most, as one
    /// texture whose texel (0, 0) is that pixel (where (x, y) lies past the
    /// level's edge, its last column or row alone: a texture clamped at its
    /// edges then reads what the picture would): what a blend shader reads
    /// over a tile of a base picture at that place. The level's own texture
    /// when it is one and (x, y) its corner; else a copy, made once and
    /// kept until the picture changes; null when it cannot be made.
    ofTexture* getPart(int k, int x, int y, int w, int h);

private:
    /// A picture on its way up, strip by strip, not shown yet.
    struct comingPicture {
        ofTextureTiles tiles;
        ofTextureLevels levels;  ///< of `tiles`, drawn strip by strip
        bool levelsComing = false;
        int uploadedRows = 0;  ///< from the top, each strip uploaded in turn
        bool failed = false;   ///< a strip did not go up
    };
    /// A picture shown at a fraction of its size until it comes whole.
    struct previewPicture {
        ofTextureTiles tiles;
        ofTextureLevels levels;  ///< below `tiles`, made from it
        int level = 0, width = 0, height = 0;
    };

    /// Readies the textures (and the levels shown whole) of a picture that
    /// comes by addRows, a spare's where one is of its size; false when the
    /// card refuses them.
    bool beginRows(int width, int height, int channels);

    /// Makes `next` the image's texture, holding `rows`: uploaded now,
    /// unless `uploaded` says every row is in it already.
    ofPictureResult adopt(const ofPixelRows& rows, ofTextureTiles& next, bool uploaded);

    /// The refusal of a texture that could not take `rows`.
    static ofPictureResult uploadRefused(const ofPixelRows& rows);
    /// Makes the image a picture of which only the top `rowsFromFile` rows
    /// of `rows` came from its file: those opaque, the rest transparent.
    ofPictureResult adoptPartial(const ofPixelRows& rows, int rowsFromFile);

    /// The spare textures of a picture of this size and kind, taken from
    /// the spares; null when there are none.
    static std::unique_ptr<retiredPicture> takeSparePicture(int width, int height, int channels);

    /// Hands the picture and what was made from it to the list freed after
    /// the next frame is shown (ofFreeReplacedPictures).
    void retire();

    ofTextureTiles tiles;
    ofTextureLevels levels;  ///< of `tiles`; cleared whenever it changes
    comingPicture coming;
    previewPicture preview;
    std::map<std::tuple<int, int, int, int, int>, std::unique_ptr<ofTexture>> parts;  ///< by getPart's arguments
    int width = 0, height = 0, channels = 0;
    float shownWidth = 0, shownHeight = 0;
    int fileRows = 0;
};

/// Frees the pictures that loads replaced: the main loop calls it once the
/// frame that shows their successors is on the screen. The textures of the
/// last two are kept as spares, for pictures of the same size that come
/// next (making a big texture's storage costs a software renderer more
/// than filling it), until ofFreeSparePictures.
void ofFreeReplacedPictures();
/// Frees the spare textures (when no picture is coming for a while).
void ofFreeSparePictures();
