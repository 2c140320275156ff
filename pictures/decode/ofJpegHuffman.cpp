// The canonical code of a DHT segment: codes of each length counted up from
// where the shorter ones ended, as the encoder made them.
#include "ofJpegHuffman.h"

namespace {

// For each value of the next ofHuffmanRunBits bits, the codes that begin in
// them, decoded one after the other: the first must lie wholly inside them
// (its value bits may reach past), each next one too, from where the one
// before and its value end; an end of block ends the run.
void buildRuns(ofHuffmanTable& table) {
    constexpr int bits = ofHuffmanRunBits;
    for (int prefix = 0; prefix < (1 << bits); ++prefix) {
        int used = 0, steps = 0;
        bool ends = false;
        while (used < bits) {
            int length, symbol;
            const uint64_t next = (uint64_t(prefix) << (64 - bits)) << used;
            if (!ofSlowHuffmanCode(table, next, length, symbol) || used + length > bits) break;
            const int size = symbol & 15, run = symbol >> 4;
            used += length + size;
            if (size == 0 && run != 15) {
                ends = true;
                break;
            }
            steps += size ? run + 1 : 16;
        }
        if (used == 0 || steps > 127) continue;
        // The bits taken need not all be known here: value bits past the
        // look-up are only stepped over.
        table.runs[prefix] = uint16_t(used | steps << 5 | int(ends) << 12);
    }
}

}  // namespace

bool ofBuildHuffmanTable(const uint8_t counts[16], const uint8_t* symbols, int count, bool dc, ofHuffmanTable& table) {
    table = ofHuffmanTable();
    int total = 0;
    for (int l = 0; l < 16; ++l) total += counts[l];
    if (total > 256 || total != count) return false;
    for (int i = 0; i < count; ++i) {
        if (dc && symbols[i] > 15) return false;
        table.symbols[i] = symbols[i];
    }
    int32_t code = 0;
    int at = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = counts[l - 1];
        table.maxCode[l] = -1;
        if (n) {
            // A length whose codes would not fit in its bits: an over-full
            // code, which no encoder makes and no decoder can read.
            if (code + n > (int32_t(1) << l)) return false;
            table.offset[l] = at - code;
            if (l < table.minLength) table.minLength = l;
            for (int i = 0; i < n; ++i, ++at, ++code) {
                if (l > ofHuffmanFastBits) continue;
                const int symbol = table.symbols[at];
                uint16_t entry;
                if (dc) {
                    entry = uint16_t(l | symbol << 8);
                } else {
                    const int size = symbol & 15, run = symbol >> 4;
                    const int step = size ? run + 1 : run == 15 ? 16 : 0;
                    entry = uint16_t((l + size) | step << 5 | size << 10);
                }
                const int spare = ofHuffmanFastBits - l;
                const int first = int(code) << spare;
                for (int fill = 0; fill < (1 << spare); ++fill) table.fast[first + fill] = entry;
            }
            table.maxCode[l] = code - 1;
        }
        code <<= 1;
    }
    if (!dc) buildRuns(table);
    table.defined = true;
    return true;
}
