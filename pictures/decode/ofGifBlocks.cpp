// A GIF's blocks read as our readers read them.
#include "ofGifBlocks.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr unsigned char controlLabel = 0xF9, applicationLabel = 0xFF;

// A table of 2^(n+1) entries where `flags` has its top bit set.
bool readTable(ofGifCursor& in, unsigned char flags, ofGifColourTable& table) {
    table.count = (flags & 0x80) ? 2u << (flags & 7) : 0;
    return in.read(table.rgb, table.count * 3);
}

}  // namespace

bool ofGifReadScreen(ofGifCursor& in, ofGifScreenHeader& out) {
    unsigned char head[13];
    if (!in.read(head, sizeof head) || std::memcmp(head, "GIF8", 4) != 0) return false;
    out.width = ofLittleEndian16(head + 6);
    out.height = ofLittleEndian16(head + 8);
    return readTable(in, head[10], out.global);
}

bool ofGifReadImageHeader(ofGifCursor& in, ofGifImageHeader& out) {
    unsigned char head[9];
    if (!in.read(head, sizeof head)) return false;
    out.left = ofLittleEndian16(head);
    out.top = ofLittleEndian16(head + 2);
    out.width = ofLittleEndian16(head + 4);
    out.height = ofLittleEndian16(head + 6);
    out.interlaced = (head[8] & 0x40) != 0;
    if (readTable(in, head[8], out.local)) return true;
    // An image of no size draws nothing: a file that ends in the colour
    // table it announces ends after it, as after an image without data.
    if (out.width > 0 && out.height > 0) return false;
    out.local.count = 0;
    in.at = in.source.size;
    in.ranOut = false;
    return true;
}

// An extension, read past; a graphic control block's values and whether a
// loop extension names an animation are kept.
bool ofGifReadExtension(ofGifCursor& in, ofGifControl& control, bool& loops, int* loopCount) {
    unsigned char label = 0, length = 0;
    if (!in.byte(label) || !in.byte(length)) return false;
    unsigned char first[255];
    if (!in.read(first, length)) return false;
    if (label == controlLabel && length >= 4) {
        control.disposal = (first[0] >> 2) & 7;
        control.delay = int(ofLittleEndian16(first + 1));
        control.transparent = (first[0] & 1) ? first[3] : -1;
    }
    const bool loopBlock = label == applicationLabel && length == 11 &&
                           (std::memcmp(first, "NETSCAPE2.0", 11) == 0 || std::memcmp(first, "ANIMEXTS1.0", 11) == 0);
    if (loopBlock) loops = true;
    if (length == 0) return true;
    // The loop count: the first sub-block after the name, 1 and 16 bits.
    unsigned char sub = 0;
    if (loopBlock && loopCount) {
        if (!in.byte(sub)) return false;
        if (sub == 0) return true;
        unsigned char data[255];
        if (!in.read(data, sub)) return false;
        if (sub >= 3 && data[0] == 1) *loopCount = int(data[1] | data[2] << 8);
    }
    return in.skipSubBlocks();
}

// An image's data when the image has nothing to draw: none at all (the next
// record follows its descriptor at once), or a code size and sub-blocks.
bool ofGifSkipImageData(ofGifCursor& in) {
    unsigned char codeSize = 0;
    if (!in.byte(codeSize)) {  // the file ends here: no data, and no trailer
        in.ranOut = false;
        return true;
    }
    if (codeSize > 11) {
        --in.at;  // a record, not image data
        return true;
    }
    return in.skipSubBlocks();
}


std::string ofGifReadRows(ofGifCursor& in, const ofGifImageHeader& image,
                          const std::function<void(uint32_t r, const uint16_t* indices, uint32_t count)>& row) {
    const std::string ranOut = "the file ends early, at byte " + std::to_string(in.source.size);
    unsigned char codeSize = 0;
    if (!in.byte(codeSize)) return ranOut;
    if (codeSize < 1 || codeSize > 11)
        return "an image's LZW minimum code size is " + std::to_string(codeSize) + ", at byte " + std::to_string(in.at - 1);
    std::unique_ptr<ofGifCodes> codes(new (std::nothrow) ofGifCodes(in, codeSize));
    std::vector<uint16_t> indices;
    try {
        indices.resize(image.width);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
    if (!codes) return "out of memory";
    static const uint32_t firstRows[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    uint32_t pass = 0, r = 0, x = 0;
    for (uint32_t done = 0; done < image.height;) {
        unsigned index = 0;
        const ofGifCodes::step got = codes->next(index);
        if (got == ofGifCodes::step::ranOut) return ranOut;
        if (got == ofGifCodes::step::broken)
            return "its image data breaks at byte " + std::to_string(codes->codeAt()) +
                   " (an LZW code not yet in the table)";
        if (got == ofGifCodes::step::end) {  // the rest of the image is not drawn
            row(r, indices.data(), x);
            break;
        }
        indices[x++] = uint16_t(index);
        if (x < image.width) continue;
        row(r, indices.data(), x);
        x = 0;
        ++done;
        r += image.interlaced ? steps[pass] : 1;
        while (image.interlaced && r >= image.height && ++pass < 4) r = firstRows[pass];
    }
    if (!codes->finish()) return ranOut;
    return "";
}
