// Picture files written byte by byte (see pictureWriters.h).
#include "pictureWriters.h"

#include <algorithm>

namespace {

// Least significant byte first: 320 in two bytes becomes 0x40, 0x01. Higher bits are dropped.
void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// LZW codes for 8-bit indices without compression: 9-bit codes, a clear
// code often enough that the code table never grows past them.
std::string lzwOf(const std::vector<uint8_t>& indices) {
    const uint32_t clear = 256, end = 257;
    std::string bytes;
    uint32_t buffer = 0;
    int count = 0;
    // Codes are packed from the lowest bit up, and at most 7 bits wait between calls. The clear
    // code 256 puts out 0x00 and leaves one set bit; an index of 5 then makes 1 | 5 << 1 = 11, put
    // out as 0x0B, with two bits left.
    auto code = [&](uint32_t value) {
        buffer |= value << count;
        count += 9;
        while (count >= 8) {
            bytes.push_back(char(buffer & 0xFF));
            buffer >>= 8;
            count -= 8;
        }
    };
    code(clear);
    for (size_t i = 0; i < indices.size(); ++i) {
        // After a clear code the decoder adds an entry for every code but the first, from 258 on.
        // 250 indices therefore fill it up to 506, short of 512, where codes would widen to 10
        // bits.
        if (i > 0 && i % 250 == 0) code(clear);
        code(indices[i]);
    }
    code(end);
    // The last bits go out as a byte filled up with zeros.
    if (count > 0) bytes.push_back(char(buffer & 0xFF));
    std::string blocks(1, char(8));  // the minimum code size
    // The data is cut into blocks led by a length byte, which can say 255 at most: 600 bytes
    // become 255, 255 and 90. A block of length zero ends them.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - at);
        blocks.push_back(char(n));
        blocks += bytes.substr(at, n);
    }
    blocks.push_back('\0');
    return blocks;
}

// Rows of an interlaced image in the order they are stored.
std::vector<uint8_t> interlacedRows(const GifImage& image) {
    std::vector<uint8_t> out;
    // A picture of 10 rows is stored as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < image.height; y += steps[pass])
            out.insert(out.end(), image.indices.begin() + long(y) * image.width,
                       image.indices.begin() + long(y + 1) * image.width);
    return out;
}

}  // namespace

std::string gifFile(int screenWidth, int screenHeight, const std::vector<Rgba>& palette, int transparentIndex,
                    const std::vector<GifImage>& images) {
    std::string gif = "GIF89a";
    putLittle(gif, uint32_t(screenWidth), 2);
    putLittle(gif, uint32_t(screenHeight), 2);
    gif += {char(0xF7), 0, 0};  // a global table of 256 entries, background 0
    for (int i = 0; i < 256; ++i) {
        // The header byte promises 256 entries, so a shorter palette is filled up with black.
        const Rgba c = size_t(i) < palette.size() ? palette[size_t(i)] : Rgba{};
        gif += {char(c.r), char(c.g), char(c.b)};
    }
    for (const GifImage& image : images) {
        // The disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with a
        // transparent index gives 0x09. A negative index clears the flag and is written as 0.
        gif += {'!', char(0xF9), 4, char((image.disposal & 7) << 2 | (transparentIndex >= 0 ? 1 : 0)),
                char(image.delay & 0xFF), char(image.delay >> 8 & 0xFF), char(std::max(transparentIndex, 0)), 0};
        gif.push_back(',');
        putLittle(gif, uint32_t(image.left), 2);
        putLittle(gif, uint32_t(image.top), 2);
        putLittle(gif, uint32_t(image.width), 2);
        putLittle(gif, uint32_t(image.height), 2);
        // 0x40 marks interlaced rows, and 0x87 a local table of 256 entries, which must then
        // follow before the image data.
        gif.push_back(char((image.interlaced ? 0x40 : 0) | (image.localPalette.empty() ? 0 : 0x87)));
        for (int i = 0; i < 256 && !image.localPalette.empty(); ++i) {
            const Rgba c = size_t(i) < image.localPalette.size() ? image.localPalette[size_t(i)] : Rgba{};
            gif += {char(c.r), char(c.g), char(c.b)};
        }
        gif += lzwOf(image.interlaced ? interlacedRows(image) : image.indices);
    }
    gif.push_back(';');
    return gif;
}

std::string greyAlphaTga(int w, int h, const std::vector<uint8_t>& greyAlpha, bool runLength, bool rightToLeft,
                         bool topDown, int overshoot) {
    std::string tga(18, '\0');
    tga[2] = char(runLength ? 11 : 3);
    tga[12] = char(w & 0xFF);
    tga[13] = char(w >> 8);
    tga[14] = char(h & 0xFF);
    tga[15] = char(h >> 8);
    tga[16] = 16;
    // The low four bits give the 8 alpha bits; 0x10 and 0x20 name the starting corner, so right to
    // left and top down gives 0x38.
    tga[17] = char(8 | (rightToLeft ? 0x10 : 0) | (topDown ? 0x20 : 0));
    // The pixels in stored order.
    std::vector<uint16_t> stored;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int y = topDown ? r : h - 1 - r, x = rightToLeft ? w - 1 - c : c;
            const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 2;
            // Grey is the low byte and alpha the high one, so one comparison tells whether two
            // pixels match in both.
            stored.push_back(uint16_t(greyAlpha[at] | greyAlpha[at + 1] << 8));
        }
    auto pixel = [&](uint16_t p) { tga += {char(p & 0xFF), char(p >> 8)}; };
    if (!runLength) {
        for (uint16_t p : stored) pixel(p);
        return tga;
    }
    for (size_t at = 0; at < stored.size();) {
        size_t run = 1;
        while (at + run < stored.size() && run < 128 && stored[at + run] == stored[at]) ++run;
        const bool last = at + run == stored.size();
        if (run > 1) {
            // Only the packet that ends the picture overshoots: a last run of 5 with an overshoot
            // of 3 claims 8 and gets the header 0x87. A header cannot count past 128, which caps
            // the claim.
            const size_t claimed = std::min<size_t>(128, run + (last ? size_t(overshoot) : 0));
            tga.push_back(char(0x80 | (claimed - 1)));
            pixel(stored[at]);
            at += run;
            continue;
        }
        size_t literal = 1;
        // The literal stops before two equal neighbours, leaving them to a run: A B C C becomes a
        // literal of A B and a run of two C.
        while (at + literal < stored.size() && literal < 128 &&
               !(at + literal + 1 < stored.size() && stored[at + literal + 1] == stored[at + literal]))
            ++literal;
        const bool lastLiteral = at + literal == stored.size();
        // A literal carries every pixel it claims, so extra ones are really written: 3 pixels and
        // an overshoot of 2 give the header 4 and five pixels.
        const size_t extra = lastLiteral ? std::min<size_t>(128 - literal, size_t(overshoot)) : 0;
        tga.push_back(char(literal + extra - 1));
        for (size_t i = 0; i < literal; ++i) pixel(stored[at + i]);
        for (size_t i = 0; i < extra; ++i) pixel(0x7F7F);  // pixels past the picture, to be dropped
        at += literal;
    }
    return tga;
}
