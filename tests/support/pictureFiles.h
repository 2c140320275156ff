// Picture files for tests, through FreeImage: pixels written as a file in the
// format its name says, and any file FreeImage reads turned back into pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

/// Writes `pixels` (rows top down, `channels` bytes per pixel, red first) as
/// a file through FreeImage in the format that `path`'s extension names.
bool writeImageFile(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h, int channels);

/// Writes a w x h opaque picture whose pixel (x, y) is `colour(x, y)`.
bool writePictureFile(const std::string& path, int w, int h, const std::function<Rgba(int x, int y)>& colour);

/// A picture's pixels, rows from the top, opaque unless read with alpha.
struct RgbaPicture {
    std::vector<Rgba> pixels;
    int width = 0, height = 0;
    Rgba at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

/// The file's pixels as FreeImage reads them, at 8 bits a channel; no pixels
/// when it cannot be read.
RgbaPicture readPictureFile(const std::string& path);

/// The same with the file's alpha (255 where it has none).
RgbaPicture readPictureFileWithAlpha(const std::string& path);
