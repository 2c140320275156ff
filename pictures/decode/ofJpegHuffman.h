// A JPEG Huffman table made ready for decoding, and the decode of one 8 x 8
// block of a baseline scan that keeps only its DC difference: the AC codes
// are read for their lengths alone and their value bits stepped over, which
// is all an eighth-size picture needs of a luma block (a chroma block of
// half the luma's rate also has its AC values summed, weighted).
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
/// An AC table also looks up this many bits for as many whole codes as
/// begin in them: a photo's AC codes with their values average a few bits,
/// so one look-up often steps over two or three.
constexpr int ofHuffmanRunBits = 12;

/// How many bytes past the end of the data a block decode may read: the
/// longest block is 64 codes of at most 16 + 15 bits (248 bytes), and the
/// reader loads 8 bytes ahead. The data must be followed by this many
/// readable bytes.
constexpr size_t ofHuffmanReadSlack = 512;

struct ofHuffmanTable {
    bool defined = false;
    /// For a DC table: code length | category << 8. For an AC table: the
    /// bits the code and its value take | (how far it moves along the block,
    /// 0 for the end of block) << 5 | the value's bits << 10. 0: the code
    /// is longer than the look-up, or none.
    uint16_t fast[1 << ofHuffmanFastBits] = {};
    /// For an AC table, the codes that begin in the next ofHuffmanRunBits
    /// bits (the first of them, at least, wholly inside them), up to and
    /// with an end of block: all the bits they and their values take | how
    /// far they move along the block << 5 | whether they end it << 12. 0:
    /// the first code is longer than that.
    uint16_t runs[1 << ofHuffmanRunBits] = {};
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

/// Reads the bits of entropy-coded data from any bit on, a 64-bit word at
/// a time: the next bits always at the top of `bits`, so that a code is
/// looked up without waiting for a load.
struct ofBitReader {
    const uint8_t* data = nullptr;
    const uint8_t* at = nullptr;  ///< the next byte to load
    uint64_t bits = 0;            ///< the next `count` bits, first bit highest, the rest 0
    int count = 0;

    void seek(uint64_t bit) {
        at = data + (bit >> 3);
        bits = 0;
        count = 0;
        refill();
        skip(int(bit & 7));
    }
    /// At least 56 bits in `bits`.
    void refill() {
        uint64_t word;
        std::memcpy(&word, at, 8);
        bits |= __builtin_bswap64(word) >> count;
        at += (63 - count) >> 3;
        count |= 56;
    }
    void skip(int n) {
        bits <<= n;
        count -= n;
    }
    /// The bit the next code starts at.
    uint64_t position() const { return uint64_t(at - data) * 8 - uint64_t(count); }
};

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

/// The signed value of the `size` bits at the top of `bits`, as JPEG
/// stores a coefficient (the lower half of the range negative).
inline int ofCoefficientValue(uint64_t bits, int size) {
    const int value = int(bits >> (64 - size));
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

/// The DC difference at the reader's position, the reader moved past it.
inline bool ofDecodeDcDifference(ofBitReader& in, const ofHuffmanTable& dcTable, int& dc) {
    in.refill();
    int length, category;
    if (const uint16_t entry = dcTable.fast[in.bits >> (64 - ofHuffmanFastBits)]) {
        length = entry & 31;
        category = entry >> 8;
    } else if (!ofSlowHuffmanCode(dcTable, in.bits, length, category) || category > 15) {
        return false;
    }
    dc = category ? ofCoefficientValue(in.bits << length, category) : 0;
    in.skip(length + category);
    return true;
}

/// Decodes the block at the reader's position (moved past it): its DC
/// difference in `dc`. False at a code the tables do not hold, or a block
/// whose codes run past its 64 coefficients. Reads at most
/// ofHuffmanReadSlack bytes past where the block starts.
inline bool ofDecodeBlockDc(ofBitReader& in, const ofHuffmanTable& dcTable, const ofHuffmanTable& acTable, int& dc) {
    if (!ofDecodeDcDifference(in, dcTable, dc)) return false;
    int length;
    for (int k = 1; k < 64;) {
        // The longest code and its value: 16 + 15 bits; as much for a run.
        if (in.count < 31) in.refill();
        const uint16_t run = acTable.runs[in.bits >> (64 - ofHuffmanRunBits)];
        // A run whose codes all lie inside this block (one that reaches its
        // end before the run does belongs partly to the next block).
        if (run && k + (run >> 5 & 127) + (run >> 12) <= 64) {
            in.skip(run & 31);
            if (run >> 12) break;
            k += run >> 5 & 127;
            continue;
        }
        int take, step;
        if (const uint16_t entry = acTable.fast[in.bits >> (64 - ofHuffmanFastBits)]) {
            take = entry & 31;
            step = entry >> 5 & 31;
        } else {
            int symbol;
            if (!ofSlowHuffmanCode(acTable, in.bits, length, symbol)) return false;
            const int size = symbol & 15, run = symbol >> 4;
            take = length + size;
            step = size ? run + 1 : run == 15 ? 16 : 0;
        }
        in.skip(take);
        if (step == 0) break;
        k += step;
        if (k > 64) return false;
    }
    return true;
}

/// Decodes the block at the reader's position as ofDecodeBlockDc does, and
/// sums its AC coefficients into `sums`, each times its weights
/// (`weights[k]` for the coefficient at zigzag position k, its quantisation
/// step folded in): what a block of chroma sampled at half the luma's rate
/// needs to tell its halves apart.
inline bool ofDecodeBlockWeighted(ofBitReader& in, const ofHuffmanTable& dcTable, const ofHuffmanTable& acTable,
                                  const int64_t (*weights)[3], int& dc, int64_t sums[3]) {
    if (!ofDecodeDcDifference(in, dcTable, dc)) return false;
    sums[0] = sums[1] = sums[2] = 0;
    for (int k = 1; k < 64;) {
        if (in.count < 31) in.refill();
        int length, size, step;
        if (const uint16_t entry = acTable.fast[in.bits >> (64 - ofHuffmanFastBits)]) {
            size = entry >> 10;
            length = (entry & 31) - size;
            step = entry >> 5 & 31;
        } else {
            int symbol;
            if (!ofSlowHuffmanCode(acTable, in.bits, length, symbol)) return false;
            size = symbol & 15;
            const int run = symbol >> 4;
            step = size ? run + 1 : run == 15 ? 16 : 0;
        }
        if (size && k + step <= 64) {
            const int64_t value = ofCoefficientValue(in.bits << length, size);
            const int64_t* weight = weights[k + step - 1];
            sums[0] += value * weight[0];
            sums[1] += value * weight[1];
            sums[2] += value * weight[2];
        }
        in.skip(length + size);
        if (step == 0) break;
        k += step;
        if (k > 64) return false;
    }
    return true;
}
