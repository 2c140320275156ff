// Anything that can be drawn into a rectangle: images, and whatever the
// control panel shows as a thumbnail.
#pragma once

class ofBaseDraws {
public:
    virtual ~ofBaseDraws() = default;
    virtual void draw(float x, float y) = 0;
    virtual void draw(float x, float y, float w, float h) = 0;
    virtual float getWidth() = 0;
    virtual float getHeight() = 0;
};
