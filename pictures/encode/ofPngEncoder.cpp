// The parallel PNG encoder: strips of rows copied in as they come, filtered
// and deflated on worker threads, written in order as one IDAT stream.
#include "ofPngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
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

}  // namespace

// One strip of rows with the rows before it that its filters and its
// dictionary need, copied in as they come, red first and packed.
struct ofPngStrip {
    int firstRow = 0, rows = 0;
    int contextRows = 0;  ///< rows before firstRow at the start of `pixels`
    int filled = 0;       ///< rows of its own copied in so far
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t filteredSize = 0;
    bool done = false;
};

namespace {

// Filters and deflates one strip as raw deflate data. It is primed with the
// end of the rows before it, filtered again here (the filter choice depends
// on the pixels alone, so these are the very bytes the strip before holds),
// which keeps every strip independent of the others.
class StripEncoder {
public:
    StripEncoder(int channels, int level, size_t rowBytes) : channels(channels), level(level), rowBytes(rowBytes) {}

    bool encode(ofPngStrip& strip, bool last) const {
        try {
            std::vector<uint8_t> scratch(level > 0 ? rowBytes * 4 : 0);
            std::vector<uint8_t> filtered = filterRows(strip, strip.firstRow, strip.rows, scratch);
            strip.filteredSize = filtered.size();
            strip.adler = adler32(adler32(0, nullptr, 0), filtered.data(), uInt(filtered.size()));
            std::vector<uint8_t> dictionary;
            const int before = dictionaryRows(strip.firstRow);
            if (level > 0 && before > 0) {
                dictionary = filterRows(strip, strip.firstRow - before, before, scratch);
                if (dictionary.size() > windowBytes)
                    dictionary.erase(dictionary.begin(), dictionary.end() - long(windowBytes));
            }
            return deflateRows(filtered, dictionary, last, strip.deflated);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    /// Rows before `firstRow` whose filtered bytes fill the dictionary.
    int dictionaryRows(int firstRow) const {
        return int(std::min<size_t>((windowBytes + rowBytes) / (rowBytes + 1), size_t(firstRow)));
    }
    /// Rows before `firstRow` a strip starting there holds: the dictionary's
    /// and the one above them, which the first of them is filtered against.
    int contextRows(int firstRow) const {
        return level > 0 ? std::min(dictionaryRows(firstRow) + 1, firstRow) : 0;
    }

private:
    static const uint8_t* row(const ofPngStrip& strip, int y, size_t rowBytes) {
        return strip.pixels.data() + size_t(y - strip.firstRow + strip.contextRows) * rowBytes;
    }

    std::vector<uint8_t> filterRows(const ofPngStrip& strip, int first, int count, std::vector<uint8_t>& scratch) const {
        std::vector<uint8_t> filtered(size_t(count) * (rowBytes + 1));
        const int held = strip.firstRow - strip.contextRows;
        for (int r = 0; r < count; ++r) {
            const int y = first + r;
            filterRow(row(strip, y, rowBytes), y > held ? row(strip, y - 1, rowBytes) : nullptr, rowBytes, channels,
                      level > 0, scratch.data(), filtered.data() + size_t(r) * (rowBytes + 1));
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

    int channels, level;
    size_t rowBytes;
};

// Copies a row red first, whatever order it came in, leaving out a fourth
// channel the file does not keep.
void copyRow(const uint8_t* from, int fromChannels, uint8_t* to, int width, int channels, bool blueFirst) {
    if (!blueFirst && fromChannels == channels) {
        std::memcpy(to, from, size_t(width) * size_t(channels));
        return;
    }
    const int red = blueFirst ? 2 : 0, blue = 2 - red;
    for (int x = 0; x < width; ++x, from += fromChannels, to += channels) {
        to[0] = from[red];
        to[1] = from[1];
        to[2] = from[blue];
        if (channels == 4) to[3] = from[3];
    }
}

}  // namespace

struct ofPngStream::state {
    state(int channels, int level, size_t rowBytes) : encoder(channels, level, rowBytes) {}
    StripEncoder encoder;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<ofPngStrip>> inFlight;  ///< in order, the first not yet written
    std::deque<ofPngStrip*> queued;                    ///< full, waiting for a worker
    std::vector<std::thread> workers;
    uLong adler = 1;
    bool stopping = false;
};

ofPngStream::ofPngStream(int width, int height, int channels, int compression, int threads, ofPngWriter write)
    : width(width), height(height), channels(channels), level(std::clamp(compression, 0, 9)), write(std::move(write)) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        failed = true;
        return;
    }
    rowBytes = size_t(width) * size_t(channels);
    rowsPerStrip = int(std::clamp<size_t>(stripTargetBytes / (rowBytes + 1), 1, size_t(height)));
    stripCount = (height + rowsPerStrip - 1) / rowsPerStrip;
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, stripCount);
    maxInFlight = size_t(threads) * 2 + 1;
    try {
        s = std::make_unique<state>(channels, level, rowBytes);
        for (int t = 0; t < threads; ++t) s->workers.emplace_back([this] { work(); });
    } catch (const std::exception&) {
        // Fewer threads than hoped for still encode; none cannot.
        if (!s || s->workers.empty()) {
            failed = true;
            return;
        }
    }
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> head(signature, signature + 8), header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    // 8 bits, RGB or RGBA, deflate, adaptive filters, not interlaced.
    header.insert(header.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
    putChunk(head, "IHDR", header.data(), header.size());
    if (!this->write(head.data(), head.size())) failed = true;
}

ofPngStream::~ofPngStream() { stopWorkers(); }

void ofPngStream::stopWorkers() {
    if (!s) return;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->stopping = true;
    }
    s->changed.notify_all();
    for (std::thread& t : s->workers)
        if (t.joinable()) t.join();
    s->workers.clear();
}

bool ofPngStream::startStrip(int index) {
    auto strip = std::make_unique<ofPngStrip>();
    strip->firstRow = index * rowsPerStrip;
    strip->rows = std::min(rowsPerStrip, height - strip->firstRow);
    strip->contextRows = s->encoder.contextRows(strip->firstRow);
    try {
        strip->pixels.resize(size_t(strip->contextRows + strip->rows) * rowBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::unique_lock<std::mutex> hold(s->lock);
    // Only a few strips at once, however fast the rows come.
    s->changed.wait(hold, [&] { return s->inFlight.size() < maxInFlight || failed; });
    if (failed) return false;
    // The rows before it, kept from the strip before.
    if (strip->contextRows > 0) std::memcpy(strip->pixels.data(), tail.data(), tail.size());
    s->inFlight.push_back(std::move(strip));
    filling = s->inFlight.back().get();
    return true;
}

bool ofPngStream::addRows(const ofPixelRows& rows) {
    if (failed || !s) return false;
    if (rows.width != width || rows.channels < channels || rows.height < 0 || rowsTaken + rows.height > height) {
        failed = true;
        return false;
    }
    for (int y = 0; y < rows.height; ++y) {
        if (!filling && !startStrip(rowsTaken / rowsPerStrip)) {
            failed = true;
            return false;
        }
        copyRow(rows.top + long(y) * rows.stride, rows.channels,
                filling->pixels.data() + size_t(filling->contextRows + filling->filled) * rowBytes, width, channels,
                rows.blueFirst);
        ++rowsTaken;
        if (++filling->filled == filling->rows) {
            const int next = filling->firstRow + filling->rows;
            const size_t keep = next < height ? size_t(s->encoder.contextRows(next)) * rowBytes : 0;
            tail.assign(filling->pixels.end() - long(keep), filling->pixels.end());
            {
                std::lock_guard<std::mutex> hold(s->lock);
                s->queued.push_back(filling);
            }
            s->changed.notify_all();
            filling = nullptr;
        }
    }
    return !failed;
}

void ofPngStream::work() {
    for (;;) {
        ofPngStrip* strip = nullptr;
        {
            std::unique_lock<std::mutex> hold(s->lock);
            s->changed.wait(hold, [&] { return !s->queued.empty() || s->stopping; });
            if (s->queued.empty()) return;
            strip = s->queued.front();
            s->queued.pop_front();
        }
        const bool last = strip->firstRow + strip->rows == height;
        const bool ok = s->encoder.encode(*strip, last);
        std::lock_guard<std::mutex> hold(s->lock);
        strip->done = true;
        if (!ok) failed = true;
        writeFinished();
        s->changed.notify_all();
    }
}

// Under the lock: the strips done at the front, in order, each in an IDAT
// chunk of its own (the zlib header before the first, the combined
// checksum after the last).
void ofPngStream::writeFinished() {
    while (!failed && !s->inFlight.empty() && s->inFlight.front()->done) {
        ofPngStrip& strip = *s->inFlight.front();
        const bool first = strip.firstRow == 0, last = strip.firstRow + strip.rows == height;
        s->adler = first ? strip.adler : adler32_combine(s->adler, strip.adler, z_off_t(strip.filteredSize));
        try {
            std::vector<uint8_t> data, chunk;
            if (first) {
                // A 32 KiB window, the level's hint, its check bits.
                const uint8_t levelHint = level <= 1 ? 0x01 : level <= 5 ? 0x5e : level == 6 ? 0x9c : 0xda;
                data.insert(data.end(), {0x78, levelHint});
            }
            data.insert(data.end(), strip.deflated.begin(), strip.deflated.end());
            if (last) put32(data, uint32_t(s->adler));
            putChunk(chunk, "IDAT", data.data(), data.size());
            if (last) putChunk(chunk, "IEND", nullptr, 0);
            if (!write(chunk.data(), chunk.size())) failed = true;
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (last) written = true;
        s->inFlight.pop_front();
    }
}

bool ofPngStream::finish() {
    if (!s) return false;
    if (!failed && rowsTaken != height) failed = true;
    {
        std::unique_lock<std::mutex> hold(s->lock);
        s->changed.wait(hold, [&] { return written || failed; });
    }
    stopWorkers();
    return written && !failed;
}

bool ofEncodePng(const ofPixelRows& source, int compression, int threads, std::vector<uint8_t>& out) {
    out.clear();
    if (!source.top || source.width <= 0 || source.height <= 0 || (source.channels != 3 && source.channels != 4) ||
        source.blueFirst)
        return false;
    bool ok = false;
    try {
        ofPngStream png(source.width, source.height, source.channels, compression, threads,
                        [&](const uint8_t* data, size_t size) {
                            out.insert(out.end(), data, data + size);
                            return true;
                        });
        ok = png.addRows(source) && png.finish();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) out.clear();
    return ok;
}
