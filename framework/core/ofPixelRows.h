// Pixels handed from where they were decoded or rendered to where they go
// (a texture, a file), in place: no copy, no GL.
#pragma once

/// Rows of 8-bit pixels wherever they lie: row y (counted from the top) at
/// top + y * stride; a negative stride walks a bottom-up bitmap. With
/// `blueFirst` the colour bytes are blue, green, red (, alpha).
struct ofPixelRows {
    const unsigned char* top = nullptr;
    long stride = 0;
    int width = 0, height = 0, channels = 0;
    bool blueFirst = false;

    /// Tightly packed rows from the top, red first: the layout of a plain
    /// pixel buffer.
    static ofPixelRows packed(const unsigned char* pixels, int width, int height, int channels) {
        ofPixelRows rows;
        rows.top = pixels;
        rows.stride = long(width) * channels;
        rows.width = width;
        rows.height = height;
        rows.channels = channels;
        return rows;
    }

    /// The w x h of these rows from column x, row y, in place.
    ofPixelRows part(int x, int y, int w, int h) const {
        ofPixelRows in = *this;
        in.top = top + long(y) * stride + long(x) * channels;
        in.width = w;
        in.height = h;
        return in;
    }
};
