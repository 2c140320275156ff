// The writer's thread and the buffers it shares with the GL thread.
#include "bandWriter.h"

namespace {

// Enough that the GL thread reads a band while the encoder works through
// the one before and a third waits: neither side waits for the other but
// when it is truly slower.
constexpr int bandBuffers = 3;

}  // namespace

bandWriter::bandWriter(const std::string& path, int width, int height, int channels,
                       const ofImageSaveOptions& options, int bandHeight)
    : bufferBytes(size_t(width) * size_t(bandHeight) * 4) {
    thread = std::thread([=] { write(path, width, height, channels, options); });
}

bandWriter::~bandWriter() {
    std::string ignored;
    if (thread.joinable()) finish(false, ignored);
}

uint8_t* bandWriter::nextBuffer() {
    std::unique_lock<std::mutex> hold(lock);
    // Made when first needed and kept (no memory is cleared only to be
    // overwritten by the read-back).
    if (freeBuffers.empty() && int(buffers.size()) < bandBuffers) {
        buffers.emplace_back(new uint8_t[bufferBytes]);
        freeBuffers.push_back(buffers.back().get());
    }
    changed.wait(hold, [&] { return !freeBuffers.empty(); });
    lent = freeBuffers.back();
    freeBuffers.pop_back();
    return lent;
}

bool bandWriter::hand(const ofPixelRows& rows) {
    {
        std::lock_guard<std::mutex> hold(lock);
        if (failed) {
            freeBuffers.push_back(lent);
            return false;
        }
        queued.push_back({rows, lent});
    }
    changed.notify_all();
    return true;
}

bool bandWriter::encodeBands(ofRowEncoder& encoder) {
    for (;;) {
        band next;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return !queued.empty() || closed; });
            if (queued.empty()) return complete;
            next = queued.front();
            queued.pop_front();
        }
        const bool ok = encoder.addRows(next.rows);
        {
            std::lock_guard<std::mutex> hold(lock);
            freeBuffers.push_back(next.buffer);
        }
        changed.notify_all();
        if (!ok) return false;
    }
}

void bandWriter::write(const std::string& path, int width, int height, int channels,
                       const ofImageSaveOptions& options) {
    std::string why;
    const bool ok = ofSaveImageStreamed(
        path, width, height, channels, options,
        [&](ofRowEncoder& encoder, std::string& reason) {
            if (encodeBands(encoder)) return true;
            std::lock_guard<std::mutex> hold(lock);
            if (closed && !complete) reason = "the picture was not finished";
            return false;
        },
        why);
    std::lock_guard<std::mutex> hold(lock);
    written = ok;
    if (!ok) {
        failed = true;
        error = why;
        // The bands not taken are given back, so that no buffer is waited for.
        for (const band& b : queued) freeBuffers.push_back(b.buffer);
        queued.clear();
    }
    changed.notify_all();
}

void bandWriter::close(bool completed) {
    {
        std::lock_guard<std::mutex> hold(lock);
        if (closed) return;
        closed = true;
        complete = completed;
    }
    changed.notify_all();
}

bool bandWriter::finish(bool completed, std::string& why) {
    close(completed);
    if (thread.joinable()) thread.join();
    if (!written) why = error;
    return written;
}
