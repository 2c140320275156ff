// Pictures as ImageMagick decodes them, the reference other viewers agree
// with: the first frame flattened on its page (its logical screen, for a
// GIF), transparent where nothing is drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// Pixels with alpha, rows top down.
struct RgbaPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  ///< four bytes a pixel
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

/// The file as `convert` decodes it, turned the way its orientation says
/// (a TGA stored from the bottom up is kept so and only marked); no pixels
/// when it cannot be read.
RgbaPixels magickDecode(const std::string& path);

/// What another decoder writes to its standard output for `argv` (a PAM, or
/// a binary 8-bit PGM or PPM: `djpeg`, `dwebp -pam -o -`); no pixels when it
/// fails.
RgbaPixels toolDecode(const std::vector<std::string>& argv);

/// Runs `convert` with these arguments; true on success.
bool magickConvert(const std::vector<std::string>& arguments);

/// The largest difference of two pictures of one size in any channel, the
/// colours weighted by their alpha (so a transparent pixel's colour does not
/// count); -1 when their sizes differ. `where` names the worst pixel.
int alphaWeightedDifference(const RgbaPixels& a, const RgbaPixels& b, std::string* where = nullptr);
