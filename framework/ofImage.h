// An image file decoded by FreeImage and held as a texture.
//
// Only formats whose readers survive damaged input are decoded (see
// ofImageFormats.h). Any failure leaves the image exactly as it was.
#pragma once
#include <string>
#include "ofBaseDraws.h"
#include "ofTexture.h"

class ofImage : public ofBaseDraws {
public:
    /// Loads `path` (data path rule applied). True on success; on any
    /// failure false, silently, and the previous picture stays.
    bool load(const std::string& path);

    void draw(float x, float y) override;
    void draw(float x, float y, float w, float h) override;
    float getWidth() override { return float(width); }
    float getHeight() override { return float(height); }
    int getChannels() const { return channels; }

    /// The texture; logs a warning when nothing was ever loaded.
    ofTexture& getTextureReference();

private:
    ofTexture texture;
    int width = 0, height = 0, channels = 0;
};
