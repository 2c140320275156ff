// PNG encoding on all cores: the picture is cut into strips of rows, each
// strip filtered and deflated on a thread of its own, and the strips joined
// into one zlib stream (each strip but the last ending on a full flush, so
// that it ends on a byte boundary, and the checksums combined). Each strip
// starts with the end of the previous one as its dictionary, so the cut
// costs almost nothing in size. The file is an ordinary PNG that any reader
// decodes. The rows may come a few at a time, as a picture is drawn: each
// strip is encoded once its rows are in, and the file is written in order
// as the strips are done, so the encoding runs while the rest is drawn.
// Where the rows are cut on their way in does not change a byte of the
// file. Needs zlib only; no OpenGL, no FreeImage.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ofPixelRows.h"

/// The zlib level used when none is asked for: measured on photographs and
/// renders of them, it keeps files within a few percent of what the common
/// tools write at their defaults, at a fraction of their time.
constexpr int ofDefaultPngCompression = 3;

/// Takes the next bytes of the file; false when they cannot be written.
using ofPngWriter = std::function<bool(const uint8_t* data, size_t size)>;

/// A PNG of width x height with 3 (RGB) or 4 (RGBA) channels written through
/// `write` as its rows are handed over, top row first: the signature and
/// header at once, each strip's data as soon as it and those before it are
/// encoded (on a worker thread), the end by finish().
class ofPngStream {
public:
    /// zlib level `compression` (0 stores, 9 is the smallest and slowest)
    /// on up to `threads` threads (0: one per core).
    ofPngStream(int width, int height, int channels, int compression, int threads, ofPngWriter write);
    ~ofPngStream();
    ofPngStream(const ofPngStream&) = delete;
    ofPngStream& operator=(const ofPngStream&) = delete;

    /// The next rows of the picture (red or blue first, with at least its
    /// channels: a fourth is left out of a file of three; copied before it
    /// returns; it waits while many strips are still being encoded). False
    /// once anything has failed (a write, memory, rows that do not fit).
    bool addRows(const ofPixelRows& rows);
    /// Once every row is in: waits for the last strips and writes the end.
    /// True when the whole file was written.
    bool finish();

private:
    struct state;
    bool startStrip(int index);
    void work();
    void writeFinished();
    void stopWorkers();

    int width, height, channels, level;
    ofPngWriter write;
    size_t rowBytes = 0;
    int rowsPerStrip = 1, stripCount = 0;
    size_t maxInFlight = 1;
    int rowsTaken = 0;
    struct ofPngStrip* filling = nullptr;
    std::vector<uint8_t> tail;  ///< the rows the next strip starts with
    std::atomic<bool> failed{false};
    bool written = false;
    std::unique_ptr<state> s;
};

/// Encodes `source` (8-bit RGB or RGBA rows, red first) as a complete PNG
/// file into `out`, with zlib level `compression` (0 stores, 9 is the
/// smallest and slowest) on up to `threads` threads (0: one per core).
/// False, with `out` emptied, when the source is not a picture this writes
/// (blue first among them) or memory runs out.
bool ofEncodePng(const ofPixelRows& source, int compression, int threads, std::vector<uint8_t>& out);
