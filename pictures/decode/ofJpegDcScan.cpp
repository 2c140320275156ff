// Three steps without restart markers: every piece decoded from its guess
// (all threads), each piece's decode carried on into the next one's window
// of noted block starts (all threads), the pieces joined from the first one
// on (this thread, which also decodes alone wherever no join can be
// trusted). With them, one step: the intervals shared out.
#include "ofJpegDcScan.h"

#include <algorithm>
#include <atomic>

#include "ofTaskThreads.h"

namespace {

// How many block starts each piece notes for the one before it to meet: a
// decode from a wrong guess falls into step within a few dozen blocks.
constexpr size_t windowBlocks = 1024;
// Re-alignments a piece may make: a decode from a wrong guess needs a few
// before it falls into step, and sound data needs none after. A piece
// that needs more is given up where it stands (the decode then goes
// through it alone), so that noise costs no more than a few blocks a bit.
constexpr size_t mostRealignments = 256;
// A piece shorter than this is not worth its join.
constexpr uint64_t shortestPieceBits = 64 * 1024 * 8;
// Pieces a thread: with more pieces than threads, a thread slowed by the
// rest of the machine leaves its share of them to the others.
constexpr uint64_t piecesPerThread = 4;

// The scan's codes: the data and, for each block of an MCU, its tables.
struct scanCode {
    const uint8_t* data = nullptr;
    uint64_t endBit = 0;  ///< bits of data; a block that ends past them is cut off
    int blocksPerMcu = 1;
    const ofHuffmanTable* dc[12] = {};
    const ofHuffmanTable* ac[12] = {};

    const int64_t (*weights[12])[3] = {};  ///< for a block whose halves are told apart, else null

    // Decodes the block at the reader, the `block`th of its MCU.
    bool decode(ofBitReader& in, int block, ofBlockValues& out) const {
        int difference;
        if (weights[block]) {
            int64_t sums[3];
            if (!ofDecodeBlockWeighted(in, *dc[block], *ac[block], weights[block], difference, sums)) return false;
            for (int i = 0; i < 3; ++i)
                out.halves[i] = int16_t(std::clamp<int64_t>(sums[i] >> ofHalfWeightBits, -32767, 32767));
        } else if (!ofDecodeBlockDc(in, *dc[block], *ac[block], difference)) {
            return false;
        }
        out.dc = int16_t(difference);
        return true;
    }
    // The same within the data, both moved on.
    bool next(ofBitReader& in, int& block, ofBlockValues& out) const {
        if (!decode(in, block, out) || in.position() > endBit) return false;
        if (++block == blocksPerMcu) block = 0;
        return true;
    }
    ofBitReader reader(uint64_t bit) const {
        ofBitReader in;
        in.data = data;
        in.seek(bit);
        return in;
    }
};

struct blockStart {
    uint64_t bit = 0;
    int block = 0;  ///< its place in the MCU
};

// What a decode that went on from a piece's end found.
struct onward {
    std::vector<ofBlockValues> differences;
    int joins = -1;     ///< the piece it met, -1 when none
    size_t joinAt = 0;  ///< at which of that piece's noted starts
    blockStart stopped;  ///< where it stopped when it met none
};

struct piece {
    uint64_t begin = 0, end = 0;  ///< the bits its block starts lie in
    std::vector<ofBlockValues> differences;
    std::vector<blockStart> starts;  ///< of its first windowBlocks blocks
    // Where a code no table holds made it give up its guess: before which
    // of its blocks.
    std::vector<size_t> realigned;
    bool reachedEnd = false;  ///< its decode went on past `end` (not cut off by the data's end)
    blockStart past;          ///< and where the next block started
    onward beyond;

    // Whether it re-aligned before any of its blocks from `from` up to
    // (not including) `to`.
    bool realignedWithin(size_t from, size_t to) const {
        for (size_t r : realigned)
            if (r >= from && r < to) return true;
        return false;
    }
};

void decodePiece(const scanCode& code, size_t maxBlocks, piece& p) {
    // Its share of the blocks, as the bits go, and a little more: no copy
    // as it grows.
    const double share = double(p.end - p.begin) / double(std::max<uint64_t>(code.endBit, 1));
    p.differences.reserve(std::min(maxBlocks, size_t(double(maxBlocks) * share * 1.05) + 1024));
    ofBitReader in = code.reader(p.begin);
    int block = 0;
    for (uint64_t bit = p.begin; bit < p.end && p.differences.size() < maxBlocks; bit = in.position()) {
        const int fromBlock = block;
        ofBlockValues values;
        if (!code.decode(in, block, values)) {
            // A wrong guess, or broken data: try the next bit as a block start.
            if (p.realigned.size() == mostRealignments) return;
            p.realigned.push_back(p.differences.size());
            in.seek(bit + 1);
            block = 0;
            continue;
        }
        if (in.position() > code.endBit) return;  // cut off by the end of the data
        if (++block == code.blocksPerMcu) block = 0;
        if (p.starts.size() < windowBlocks) p.starts.push_back({bit, fromBlock});
        p.differences.push_back(values);
    }
    const uint64_t bit = in.position();
    if (bit >= p.end) {
        p.reachedEnd = true;
        p.past = {bit, block};
        p.beyond.stopped = p.past;
    }
}

// Decodes on from `from`, comparing every block start with the starts the
// pieces from `first` on noted, until one matches (the decode joins that
// piece there), `maxBlocks` are done or a block cannot be decoded. With
// `oneWindow`, it also stops once it is past the first piece that noted
// any start.
void follow(const scanCode& code, const std::vector<piece>& pieces, blockStart from, size_t first, bool oneWindow,
            size_t maxBlocks, onward& out) {
    size_t w = first, q = 0;
    ofBitReader in = code.reader(from.bit);
    int block = from.block;
    for (;;) {
        const uint64_t bit = in.position();
        while (w < pieces.size() && (pieces[w].starts.empty() || bit > pieces[w].starts.back().bit)) {
            if (oneWindow && !pieces[w].starts.empty()) w = pieces.size();
            else ++w;
            q = 0;
        }
        if (w < pieces.size()) {
            const std::vector<blockStart>& starts = pieces[w].starts;
            while (q < starts.size() && starts[q].bit < bit) ++q;
            if (q < starts.size() && starts[q].bit == bit && starts[q].block == block) {
                out.joins = int(w);
                out.joinAt = q;
                return;
            }
        }
        out.stopped = {bit, block};
        if ((oneWindow && w >= pieces.size()) || out.differences.size() >= maxBlocks) return;
        ofBlockValues values;
        if (!code.next(in, block, values)) return;
        out.differences.push_back(values);
    }
}

void append(std::vector<ofBlockValues>& to, const std::vector<ofBlockValues>& from, size_t begin, size_t count) {
    to.insert(to.end(), from.begin() + long(begin), from.begin() + long(begin + count));
}

// The pieces joined from the true start into the scan's `total` blocks.
bool stitch(const scanCode& code, const std::vector<piece>& pieces, size_t total, std::vector<ofBlockValues>& out) {
    out.clear();
    out.reserve(total);
    // In piece c from its block j on; its re-alignments before block
    // trustedFrom do not count.
    size_t c = 0, j = 0, trustedFrom = 0;
    bool inPiece = true;
    blockStart alone;  // where to decode on alone when not in a piece
    while (out.size() < total) {
        if (inPiece) {
            const piece& p = pieces[c];
            const size_t need = total - out.size(), have = p.differences.size() - j;
            if (have >= need && !p.realignedWithin(trustedFrom, j + need)) {
                append(out, p.differences, j, need);
                return true;
            }
            if (have < need && p.reachedEnd && !p.realignedWithin(trustedFrom, p.differences.size() + 1)) {
                append(out, p.differences, j, have);
                const onward& more = p.beyond;
                append(out, more.differences, 0, std::min(more.differences.size(), total - out.size()));
                if (out.size() == total) return true;
                if (more.joins >= 0) {
                    c = size_t(more.joins);
                    j = more.joinAt;
                    trustedFrom = j + 1;
                    continue;
                }
                alone = more.stopped;
            } else {
                // Not to be trusted from here on: the piece's own decode, from
                // the block start it was joined at, is repeated alone.
                alone = c == 0 && j == 0 ? blockStart{} : p.starts[j];
            }
            inPiece = false;
            continue;
        }
        onward more;
        follow(code, pieces, alone, c + 1, false, total - out.size(), more);
        append(out, more.differences, 0, more.differences.size());
        if (more.joins < 0) return out.size() == total;
        c = size_t(more.joins);
        j = more.joinAt;
        trustedFrom = j + 1;
        inPiece = true;
    }
    return true;
}

bool decodeWithoutRestarts(const scanCode& code, size_t total, int threads, uint64_t pieceBits,
                           std::vector<ofBlockValues>& out) {
    const uint64_t bits = code.endBit;
    if (pieceBits == 0) {
        const uint64_t wanted = threads == 1 ? 1 : uint64_t(threads) * piecesPerThread;
        const uint64_t count = std::max<uint64_t>(1, std::min<uint64_t>(wanted, bits / shortestPieceBits));
        pieceBits = (bits + count - 1) / count;
    }
    pieceBits = std::max<uint64_t>(pieceBits, 1);
    const uint64_t count = std::max<uint64_t>(1, (bits + pieceBits - 1) / pieceBits);
    if (count > (uint64_t(1) << 20)) return false;
    std::vector<piece> pieces(count);
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].begin = i * pieceBits;
        pieces[i].end = std::min(bits, (i + 1) * pieceBits);
    }
    if (!ofRunTasks(int(count), threads, [&](int i) { decodePiece(code, total, pieces[size_t(i)]); })) return false;
    // Each piece's decode goes on into the next one's, to meet it.
    if (!ofRunTasks(int(count) - 1, threads, [&](int i) {
            piece& p = pieces[size_t(i)];
            if (p.reachedEnd) follow(code, pieces, p.past, size_t(i) + 1, true, total, p.beyond);
        }))
        return false;
    // One piece that holds the whole scan soundly is the result as it is.
    piece& first = pieces[0];
    if (first.differences.size() >= total && !first.realignedWithin(0, total)) {
        out = std::move(first.differences);
        out.resize(total);
        return true;
    }
    return stitch(code, pieces, total, out);
}

bool decodeIntervals(const scanCode& code, const ofJpegFrame& frame, const ofJpegEntropyData& data, size_t mcus,
                     int threads, std::vector<ofBlockValues>& out) {
    const size_t interval = size_t(frame.restartInterval);
    const size_t intervals = (mcus + interval - 1) / interval;
    if (data.intervalStarts.size() != intervals) return false;
    out.assign(mcus * size_t(code.blocksPerMcu), ofBlockValues());
    std::atomic<bool> broken{false};
    // A few shares a thread, so that one thread's slower share is taken up by the others.
    const size_t shares = std::min(intervals, size_t(threads) * 8);
    const bool ran = ofRunTasks(int(shares), threads, [&](int share) {
        for (size_t i = intervals * size_t(share) / shares; i < intervals * size_t(share + 1) / shares; ++i) {
            ofBitReader in = code.reader(uint64_t(data.intervalStarts[i]) * 8);
            const uint64_t endBit = uint64_t(i + 1 < intervals ? data.intervalStarts[i + 1] : data.length) * 8;
            const size_t first = i * interval * size_t(code.blocksPerMcu);
            const size_t blocks = std::min(interval, mcus - i * interval) * size_t(code.blocksPerMcu);
            int block = 0;
            for (size_t b = 0; b < blocks; ++b) {
                ofBlockValues values;
                if (!code.next(in, block, values) || in.position() > endBit) {
                    broken = true;
                    return;
                }
                out[first + b] = values;
            }
        }
    });
    return ran && !broken;
}

}  // namespace

bool ofDecodeDcDifferences(const ofJpegFrame& frame, const ofJpegEntropyData& data, int threads, uint64_t pieceBits,
                           std::vector<ofBlockValues>& differences) {
    differences.clear();
    const ofHalfWeights halves(frame);
    scanCode code;
    code.data = data.bytes.get();
    code.endBit = uint64_t(data.length) * 8;
    code.blocksPerMcu = frame.blocksPerMcu();
    int shortest = 64;  // the fewest bits a block can take
    for (int b = 0; b < code.blocksPerMcu; ++b) {
        const ofJpegComponent& component = frame.components[frame.componentOfBlock(b)];
        code.dc[b] = &frame.dcTables[component.dcTable];
        code.ac[b] = &frame.acTables[component.acTable];
        code.weights[b] = halves.of(frame.componentOfBlock(b));
        shortest = std::min(shortest, code.dc[b]->minLength + code.ac[b]->minLength);
    }
    const size_t mcus = size_t(frame.mcusAcross()) * size_t(frame.mcusDown());
    const size_t total = mcus * size_t(code.blocksPerMcu);
    // More blocks than the data could hold even at their shortest: refused
    // before anything of their number is allocated.
    if (total > code.endBit / uint64_t(shortest)) return false;
    threads = std::max(1, std::min(threads, 64));
    if (frame.restartInterval > 0) return decodeIntervals(code, frame, data, mcus, threads, differences);
    return decodeWithoutRestarts(code, total, threads, pieceBits, differences);
}
