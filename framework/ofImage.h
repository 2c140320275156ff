// An image file decoded in the decoder process and held as a texture.
//
// Only formats whose readers survive damaged input are decoded (see
// ofImageFormats.h), and only in the sandboxed decoder (ofImageDecoder.h).
// Any failure leaves the image exactly as it was.
#pragma once
#include <string>
#include "ofBaseDraws.h"
#include "ofImageDecoder.h"
#include "ofTexture.h"
#include "ofTextureLevels.h"

class ofImage : public ofBaseDraws {
public:
    /// Loads `path` (data path rule applied). True on success; on any
    /// failure (an empty path, a missing, unreadable, damaged or truncated
    /// file, a folder, no image of an accepted format, a side longer than
    /// the card takes) false, silently, and the previous picture stays;
    /// getLoadError() tells why.
    bool load(const std::string& path);
    /// Uploads pixels decoded before (on any thread, by an ofImageDecoder of
    /// its own); the same rule: false, and the previous picture stays.
    bool load(const ofDecodedPicture& picture);

    /// At native size, top-left corner at (x, y); nothing while unloaded.
    void draw(float x, float y) override;
    /// Stretched to w by h, top-left corner at (x, y).
    void draw(float x, float y, float w, float h) override;
    /// Size in pixels; 0 while nothing was ever loaded.
    float getWidth() override { return float(width); }
    float getHeight() override { return float(height); }
    /// 1 (grey), 3 (RGB) or 4 (RGBA); 0 while unloaded.
    int getChannels() const { return channels; }
    /// Why the last load failed, in words a user reads ("damaged: the file
    /// ends early, at byte 5120", "too large for memory: ..."); "" after a
    /// load that succeeded.
    std::string getLoadError() const { return loadError; }

    /// The texture; logs a warning when nothing was ever loaded.
    ofTexture& getTextureReference();
    /// The picture at 1 / 2^k of its size, for drawing it small (see
    /// ofTextureLevels); the texture itself for 0; null while unloaded or
    /// when the level cannot be made.
    ofTexture* getReducedTexture(int k);

private:
    bool adopt(const ofDecodedPicture& picture, ofTexture& next);
    /// The same, for a texture that already holds every row of `picture`.
    bool adoptUploaded(const ofDecodedPicture& picture, ofTexture& uploaded);

    /// The reason the texture could not take `rows`.
    static std::string uploadError(const ofPixelRows& rows);

    ofTexture texture;
    ofTextureLevels levels;  ///< of `texture`; cleared whenever it changes
    std::string loadError;
    int width = 0, height = 0, channels = 0;
};
