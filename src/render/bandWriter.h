// A picture written to its file by a thread of its own while it is drawn:
// the GL thread reads each band of rows back into one of a few buffers and
// hands it over; the writer's thread encodes the band (ofRowEncoder) and
// gives the buffer back for a later band. So the encoding runs while the
// next bands draw, and a picture holds only a few bands of its output.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ofImageSave.h"
#include "ofPixelRows.h"

/// What a draw says when it stopped because the writer failed (the
/// writer's own reason then says why).
inline const std::string bandWriterFailed = "the writer failed";

class bandWriter {
public:
    /// Starts writing `path` (replaced whole, see ofSaveImageStreamed): a
    /// picture of width x height, RGBA bands of at most bandHeight rows,
    /// kept with `channels` (3 or 4).
    bandWriter(const std::string& path, int width, int height, int channels, const ofImageSaveOptions& options,
               int bandHeight);
    /// Abandons the file unless finish() said it was written.
    ~bandWriter();
    bandWriter(const bandWriter&) = delete;
    bandWriter& operator=(const bandWriter&) = delete;

    /// A buffer of width x bandHeight RGBA pixels for the next band, once
    /// one is free (the encoder is done with the band it held).
    uint8_t* nextBuffer();
    /// Hands over the next rows, lying in the buffer nextBuffer gave last;
    /// false once the writing has failed (its reason then in finish()).
    bool hand(const ofPixelRows& rows);
    /// No more bands: with `complete` the file is finished and put in place,
    /// without it abandoned (nothing is left). Returns at once.
    void close(bool complete);
    /// Closes as close() does and waits for the writing; true when the file
    /// was written, else false with the reason in `error`.
    bool finish(bool complete, std::string& error);

private:
    void write(const std::string& path, int width, int height, int channels, const ofImageSaveOptions& options);
    /// The producer's side of the encoding: every band in turn, until the
    /// last or an end.
    bool encodeBands(ofRowEncoder& encoder);

    struct band {
        ofPixelRows rows;
        uint8_t* buffer;
    };
    size_t bufferBytes;
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    std::vector<uint8_t*> freeBuffers;
    uint8_t* lent = nullptr;
    std::deque<band> queued;
    bool closed = false, complete = false, failed = false, written = false;
    std::string error;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
};

/// `height` rows of `width` RGBA pixels as the card reads them back into
/// `buffer` (bottom row first), seen top row first.
inline ofPixelRows readBackRows(uint8_t* buffer, int width, int height) {
    ofPixelRows rows;
    rows.top = buffer + size_t(height - 1) * size_t(width) * 4;
    rows.stride = -long(width) * 4;
    rows.width = width;
    rows.height = height;
    rows.channels = 4;
    return rows;
}
