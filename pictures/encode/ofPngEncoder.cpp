// The parallel PNG encoder: strips of rows filtered and deflated on worker
// threads, joined in order into one IDAT stream.
#include "ofPngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Big enough that deflate has room to find repeats, small enough that a
// 2-megapixel picture still gives every core a strip or two.
constexpr size_t stripTargetBytes = size_t(256) << 10;
constexpr size_t windowBytes = size_t(32) << 10;  // deflate's dictionary

void put32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    put32(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(size + 4))));
}

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Cost of a filtered row as libpng reckons it: the bytes taken as signed, so
// that small differences either way count as small.
unsigned long rowCost(const uint8_t* row, size_t n) {
    unsigned long sum = 0;
    for (size_t i = 0; i < n; ++i) sum += unsigned(std::abs(int(int8_t(row[i]))));
    return sum;
}

// Writes one row, its filter byte first, choosing the filter whose output
// looks cheapest (or none at all when nothing is compressed).
void filterRow(const uint8_t* row, const uint8_t* above, size_t n, int bpp, bool tryFilters, uint8_t* scratch,
               uint8_t* out) {
    if (!tryFilters) {
        out[0] = 0;
        std::memcpy(out + 1, row, n);
        return;
    }
    uint8_t* candidates[5] = {nullptr, scratch, scratch + n, scratch + 2 * n, scratch + 3 * n};
    uint8_t *sub = candidates[1], *up = candidates[2], *avg = candidates[3], *pae = candidates[4];
    for (size_t i = 0; i < n; ++i) {
        const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
        const int b = above ? above[i] : 0;
        const int c = above && i >= size_t(bpp) ? above[i - bpp] : 0;
        sub[i] = uint8_t(row[i] - a);
        up[i] = uint8_t(row[i] - b);
        avg[i] = uint8_t(row[i] - ((a + b) >> 1));
        pae[i] = uint8_t(row[i] - paeth(a, b, c));
    }
    int best = 0;
    unsigned long bestCost = rowCost(row, n);
    for (int f = 1; f < 5; ++f) {
        const unsigned long cost = rowCost(candidates[f], n);
        if (cost < bestCost) {
            bestCost = cost;
            best = f;
        }
    }
    out[0] = uint8_t(best);
    std::memcpy(out + 1, best == 0 ? row : candidates[best], n);
}

struct Strip {
    int firstRow = 0, rows = 0;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t filteredSize = 0;
};

class StripEncoder {
public:
    StripEncoder(const ofPixelRows& source, int level)
        : source(source), level(level), rowBytes(size_t(source.width) * size_t(source.channels)) {}

    // Filters and deflates one strip as raw deflate data. It is primed with
    // the end of the rows before it, filtered again here (the filter choice
    // depends on the pixels alone, so these are the very bytes the strip
    // before holds), which keeps every strip independent of the others.
    bool encode(Strip& strip, bool last) {
        try {
            std::vector<uint8_t> scratch(level > 0 ? rowBytes * 4 : 0);
            std::vector<uint8_t> filtered = filterRows(strip.firstRow, strip.rows, scratch);
            strip.filteredSize = filtered.size();
            strip.adler = adler32(adler32(0, nullptr, 0), filtered.data(), uInt(filtered.size()));
            std::vector<uint8_t> dictionary;
            if (level > 0 && strip.firstRow > 0) {
                const int before = int(std::min<size_t>((windowBytes + rowBytes) / (rowBytes + 1), size_t(strip.firstRow)));
                dictionary = filterRows(strip.firstRow - before, before, scratch);
                if (dictionary.size() > windowBytes)
                    dictionary.erase(dictionary.begin(), dictionary.end() - long(windowBytes));
            }
            return deflateRows(filtered, dictionary, last, strip.deflated);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    const uint8_t* row(int y) const { return source.top + long(y) * source.stride; }

    std::vector<uint8_t> filterRows(int first, int count, std::vector<uint8_t>& scratch) const {
        std::vector<uint8_t> filtered(size_t(count) * (rowBytes + 1));
        for (int r = 0; r < count; ++r) {
            const int y = first + r;
            filterRow(row(y), y > 0 ? row(y - 1) : nullptr, rowBytes, source.channels, level > 0, scratch.data(),
                      filtered.data() + size_t(r) * (rowBytes + 1));
        }
        return filtered;
    }

    bool deflateRows(std::vector<uint8_t>& filtered, const std::vector<uint8_t>& dictionary, bool last,
                     std::vector<uint8_t>& out) const {
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
        bool ok = dictionary.empty() ||
                  deflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size())) == Z_OK;
        if (ok) {
            try {
                out.resize(deflateBound(&z, uLong(filtered.size())) + 64);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
        if (ok) {
            z.next_in = filtered.data();
            z.avail_in = uInt(filtered.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            const int result = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
            ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
            out.resize(z.total_out);
        }
        deflateEnd(&z);
        return ok;
    }

    ofPixelRows source;
    int level;
    size_t rowBytes;
};

}  // namespace

bool ofEncodePng(const ofPixelRows& source, int compression, int threads, std::vector<uint8_t>& out) {
    out.clear();
    if (!source.top || source.width <= 0 || source.height <= 0 || (source.channels != 3 && source.channels != 4) ||
        source.blueFirst)
        return false;
    const int level = std::clamp(compression, 0, 9);
    const size_t rowBytes = size_t(source.width) * size_t(source.channels) + 1;
    const int rowsPerStrip = int(std::clamp<size_t>(stripTargetBytes / rowBytes, 1, size_t(source.height)));
    const int stripCount = (source.height + rowsPerStrip - 1) / rowsPerStrip;
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, stripCount);

    std::vector<Strip> strips;
    try {
        strips.resize(size_t(stripCount));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int s = 0; s < stripCount; ++s) {
        strips[size_t(s)].firstRow = s * rowsPerStrip;
        strips[size_t(s)].rows = std::min(rowsPerStrip, source.height - s * rowsPerStrip);
    }

    // The strips are shared out to the threads one at a time; each holds
    // its own filtered rows only while it deflates them.
    StripEncoder encoder(source, level);
    std::atomic<bool> failed{false};
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int s; !failed && (s = next++) < stripCount;)
            if (!encoder.encode(strips[size_t(s)], s == stripCount - 1)) failed = true;
    };
    std::vector<std::thread> pool;
    try {
        for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    } catch (const std::system_error&) {
        // Fewer threads than hoped for: the calling thread carries on.
    }
    worker();
    for (std::thread& thread : pool) thread.join();
    if (failed) return false;

    try {
        size_t total = 64;
        for (const Strip& strip : strips) total += strip.deflated.size() + 12;
        out.reserve(total + 6);
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        out.insert(out.end(), signature, signature + 8);
        std::vector<uint8_t> header;
        put32(header, uint32_t(source.width));
        put32(header, uint32_t(source.height));
        // 8 bits, RGB or RGBA, deflate, adaptive filters, not interlaced.
        header.insert(header.end(), {8, uint8_t(source.channels == 4 ? 6 : 2), 0, 0, 0});
        putChunk(out, "IHDR", header.data(), header.size());

        // The zlib header (32 KiB window, the level's hint, its check bits),
        // every strip in its own IDAT chunk, the combined checksum last.
        const uint8_t levelHint = level <= 1 ? 0x01 : level <= 5 ? 0x5e : level == 6 ? 0x9c : 0xda;
        const uint8_t zlibHeader[2] = {0x78, levelHint};
        uLong adler = adler32(0, nullptr, 0);
        for (size_t s = 0; s < strips.size(); ++s) {
            Strip& strip = strips[s];
            adler = adler32_combine(adler, strip.adler, z_off_t(strip.filteredSize));
            std::vector<uint8_t> data;
            if (s == 0) data.insert(data.end(), zlibHeader, zlibHeader + 2);
            data.insert(data.end(), strip.deflated.begin(), strip.deflated.end());
            if (s + 1 == strips.size()) put32(data, uint32_t(adler));
            putChunk(out, "IDAT", data.data(), data.size());
            std::vector<uint8_t>().swap(strip.deflated);
        }
        putChunk(out, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}
