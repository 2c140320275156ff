// The one list of image formats the viewer decodes, and the decoding itself.
//
// Some FreeImage readers are not safe on damaged files (heap corruption in
// ICO, a crash in PSD, aborts and long hangs in EXR), and the viewer opens
// whatever lies in its images folder. So only formats whose readers survived
// a mutation run (tools/imageFuzz, which runs this same decoder) are decoded;
// any other file fails to load exactly like a file that is no image.
//
// Decoding needs no OpenGL context, so the mutation tool can run it alone.
#pragma once
#include <string>
#include <vector>

/// Pixels of a decoded picture: rows top down, red first, tightly packed,
/// 1 (grey), 3 (RGB) or 4 (RGBA) bytes per pixel, 8 bits each.
struct ofDecodedImage {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0, channels = 0;
};

/// Decodes the file at `path` (used as given) into `out`. Accepted: PNG,
/// JPEG, BMP, GIF, TIFF, TGA, WebP and PBM/PGM/PPM, recognised by content
/// (the file name only where the content says nothing). Fails, silently and
/// leaving `out` untouched, for anything but a regular, readable, complete
/// file of an accepted format whose sides are 1 to `maxSide` pixels.
bool ofDecodeImage(const std::string& path, int maxSide, ofDecodedImage& out);
