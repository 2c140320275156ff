// A picture file's pixels held as a texture.
//
// The framework decodes nothing itself: load(path) asks the program's
// picture source (ofPictureSource.h), which the program installs at start;
// the viewer's and the renderer's is their sandboxed decoder process. The
// rows it hands over are uploaded in strips as they come, and the texture
// is made while the pixels decode. Any failure leaves the image exactly as
// it was.
#pragma once
#include <string>

#include "ofAnimation.h"
#include "ofBaseDraws.h"
#include "ofPictureResult.h"
#include "ofPixelRows.h"
#include "ofTexture.h"
#include "ofTextureLevels.h"

class ofImage : public ofBaseDraws {
public:
    /// Loads `path` (data path rule applied) through the program's picture
    /// source. True on success; on any failure (an empty path, a missing,
    /// unreadable, damaged or truncated file, a folder, no image of an
    /// accepted format, a side longer than the card takes, no source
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
    /// How many rows from the top the last loaded picture's file gave: its
    /// height, or fewer for a file that ended early (from a source that
    /// accepts such files), whose other rows are transparent.
    int shownRows() const { return fileRows; }

    /// At native size, top-left corner at (x, y); nothing while unloaded.
    void draw(float x, float y) override;
    /// Stretched to w by h, top-left corner at (x, y).
    void draw(float x, float y, float w, float h) override;
    /// Size in pixels; 0 while nothing was ever loaded.
    float getWidth() override { return float(width); }
    float getHeight() override { return float(height); }
    /// 1 (grey), 3 (RGB) or 4 (RGBA); 0 while unloaded.
    int getChannels() const { return channels; }

    /// The texture; logs a warning when nothing was ever loaded.
    ofTexture& getTextureReference();
    /// The picture at 1 / 2^k of its size, for drawing it small (see
    /// ofTextureLevels); the texture itself for 0; null while unloaded or
    /// when the level cannot be made.
    ofTexture* getReducedTexture(int k);

private:
    /// Makes `next` the image's texture, holding `rows`: uploaded now,
    /// unless `uploaded` says every row is in it already.
    ofPictureResult adopt(const ofPixelRows& rows, ofTexture& next, bool uploaded);

    /// The refusal of a texture that could not take `rows`.
    static ofPictureResult uploadRefused(const ofPixelRows& rows);
    /// Makes the image a picture of which only the top `rowsFromFile` rows
    /// of `rows` came from its file: those opaque, the rest transparent.
    ofPictureResult adoptPartial(const ofPixelRows& rows, int rowsFromFile);

    ofTexture texture;
    ofTextureLevels levels;  ///< of `texture`; cleared whenever it changes
    int width = 0, height = 0, channels = 0;
    int fileRows = 0;
};
