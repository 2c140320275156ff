// A GIF image's LZW codes (see ofGifCodes.h).
#include "ofGifCodes.h"

ofGifCodes::ofGifCodes(ofGifCursor& in, unsigned minimumSize) : in(in), clear(1u << minimumSize), minimumSize(minimumSize) {
    restart();
}

void ofGifCodes::restart() {
    width = minimumSize + 1;
    available = clear + 2;
    previous = -1;
}

ofGifCodes::step ofGifCodes::next(unsigned& out) {
    if (pending > 0) {
        out = stack[--pending];
        return step::index;
    }
    for (;;) {
        unsigned code = 0;
        const step got = readCode(code);
        if (got != step::index) return got;
        if (code == clear) {
            restart();
            continue;
        }
        if (code == clear + 1) return step::end;
        return expand(code, out);
    }
}

// The code's string onto the stack (last index first), its first index
// into `out`, and the table grown by the previous string and that index.
ofGifCodes::step ofGifCodes::expand(unsigned code, unsigned& out) {
    if (code > available || (code == available && previous < 0)) return step::broken;
    unsigned walk = code;
    if (code == available) {  // the previous string and its own first index
        stack[pending++] = firstOf(unsigned(previous));
        walk = unsigned(previous);
    }
    while (walk >= clear) {  // each entry's prefix is an earlier code: the walk ends
        stack[pending++] = suffix[walk];
        walk = prefix[walk];
    }
    stack[pending++] = uint16_t(walk);
    if (previous >= 0 && available < tableSize) {
        prefix[available] = uint16_t(previous);
        suffix[available] = uint16_t(walk);
        first[available] = firstOf(unsigned(previous));
        ++available;
        if (available == (1u << width) && width < 12) ++width;
    }
    previous = int(code);
    out = stack[--pending];
    return step::index;
}

ofGifCodes::step ofGifCodes::readCode(unsigned& code) {
    startsInNextByte = bits == 0;
    if (!startsInNextByte) lastCodeAt = lastByteAt;
    while (bits < width) {
        if (blockLeft == 0) {
            unsigned char length = 0;
            if (ended || !in.byte(length)) return in.ranOut ? step::ranOut : step::end;
            if (length == 0) {
                ended = true;
                return step::end;
            }
            blockLeft = length;
        }
        unsigned char byte = 0;
        if (!in.byte(byte)) return step::ranOut;
        lastByteAt = in.at - 1;
        if (startsInNextByte) lastCodeAt = lastByteAt;
        startsInNextByte = false;
        buffer |= uint32_t(byte) << bits;
        bits += 8;
        --blockLeft;
    }
    code = buffer & ((1u << width) - 1);
    buffer >>= width;
    bits -= width;
    return step::index;
}

bool ofGifCodes::finish() {
    if (ended) return true;
    in.at += blockLeft;
    blockLeft = 0;
    ended = true;
    return in.skipSubBlocks();
}
