// Small value types shared by every layer: a rectangle and a point, both in
// window pixels (floats, y downwards).
#pragma once

struct ofRectangle {
    float x = 0, y = 0, width = 0, height = 0;
    ofRectangle() = default;
    ofRectangle(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
};

struct ofPoint {
    float x = 0, y = 0, z = 0;
    ofPoint() = default;
    ofPoint(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
};
