// A JPEG Huffman table made ready for decoding, and the decode of one 8 x 8
// block of a baseline scan that keeps only its DC difference: the AC codes
// are read for their lengths alone and their value bits stepped over, which
// is all an eighth-size picture needs of them.
//
// The bits come from entropy-coded data with its stuffed zero bytes already
// taken out, addressed by bit position, so that a decode can start at any
// bit (the threads that read one scan at once each start at a guess) and a
// block's start is a single number to compare.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

/// Codes up to this many bits are found by one look-up; longer ones by the
/// canonical code ranges.
constexpr int ofHuffmanFastBits = 10;

/// How many bytes past the end of the data a block decode may read: the
/// longest block is 64 codes of at most 16 + 15 bits, and a look-up reads
/// 8 bytes at once. The data must be followed by this many readable bytes.
constexpr size_t ofHuffmanReadSlack = 64 * 31 / 8 + 16;

struct ofHuffmanTable {
    bool defined = false;
    /// For a DC table: code length | category << 8. For an AC table: the
    /// bits the code and its value take | (how far it moves along the block,
    /// 0 for the end of block) << 5. 0: the code is longer than the
    /// look-up, or none.
    uint16_t fast[1 << ofHuffmanFastBits] = {};
    /// The largest code of each length (-1 when none), and where the
    /// symbols of that length start less the first code of the length.
    int32_t maxCode[17] = {};
    int32_t offset[17] = {};
    uint8_t symbols[256] = {};
    int minLength = 16;  ///< the shortest code's length
};

/// Builds `table` from a DHT segment's 16 counts and its symbols (`count`
/// of them). False for a table no sound decoder takes: more symbols than
/// codes of their length can hold, or a DC category past 15.
bool ofBuildHuffmanTable(const uint8_t counts[16], const uint8_t* symbols, int count, bool dc, ofHuffmanTable& table);

/// The 64 bits at `bit`, first bit highest.
inline uint64_t ofPeekBits(const uint8_t* data, uint64_t bit) {
    uint64_t word;
    std::memcpy(&word, data + (bit >> 3), 8);
    return __builtin_bswap64(word) << (bit & 7);
}

/// The code at the top of `bits` by the canonical ranges: its symbol and
/// length, false when no code of the table begins so.
inline bool ofSlowHuffmanCode(const ofHuffmanTable& table, uint64_t bits, int& length, int& symbol) {
    for (int l = 1; l <= 16; ++l) {
        const int32_t code = int32_t(bits >> (64 - l));
        if (code <= table.maxCode[l]) {
            const int32_t at = table.offset[l] + code;
            if (at < 0 || at > 255) return false;
            length = l;
            symbol = table.symbols[at];
            return true;
        }
    }
    return false;
}

/// Decodes the block at `bit` (moved past it): its DC difference in `dc`.
/// False at a code the tables do not hold, or a block whose codes run past
/// its 64 coefficients. Reads at most ofHuffmanReadSlack bytes past where
/// the block starts.
inline bool ofDecodeBlockDc(const uint8_t* data, uint64_t& bit, const ofHuffmanTable& dcTable,
                            const ofHuffmanTable& acTable, int& dc) {
    uint64_t bits = ofPeekBits(data, bit);
    int length, category;
    if (const uint16_t entry = dcTable.fast[bits >> (64 - ofHuffmanFastBits)]) {
        length = entry & 31;
        category = entry >> 8;
    } else if (!ofSlowHuffmanCode(dcTable, bits, length, category) || category > 15) {
        return false;
    }
    dc = 0;
    if (category) {
        const int value = int((bits << length) >> (64 - category));
        dc = value < (1 << (category - 1)) ? value - (1 << category) + 1 : value;
    }
    bit += unsigned(length + category);
    for (int k = 1; k < 64;) {
        bits = ofPeekBits(data, bit);
        int take, step;
        if (const uint16_t entry = acTable.fast[bits >> (64 - ofHuffmanFastBits)]) {
            take = entry & 31;
            step = entry >> 5;
        } else {
            int symbol;
            if (!ofSlowHuffmanCode(acTable, bits, length, symbol)) return false;
            const int size = symbol & 15, run = symbol >> 4;
            take = length + size;
            step = size ? run + 1 : run == 15 ? 16 : 0;
        }
        bit += unsigned(take);
        if (step == 0) break;
        k += step;
        if (k > 64) return false;
    }
    return true;
}
