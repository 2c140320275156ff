// The loader's thread and its queues, and the eventfd that wakes the main
// loop when a decode is done.
#include "pictureLoader.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "ofImage.h"
#include "ofMainLoop.h"
#include "ofPictureHeap.h"
#include "ofTextureLevels.h"
#include "ofPictureBudget.h"
#include "ofPictureFile.h"
#include "ofUtils.h"

namespace {

// How long after the last picture the textures kept for a next one of the
// same size are let go.
constexpr std::chrono::seconds idleBeforeFreeing(4);

// A first look is decoded for a picture of at least this many pixels that
// is shown whole at half its size or less.
constexpr int64_t firstLookPixels = int64_t(1) << 22;

// The level a picture of w x h shown whole within `fit` is decoded at for
// its first look, at 1 / 2^level of its sides: the level it is drawn from
// (at most an eighth, what libjpeg's scaled transform makes); 0 for none.
int firstLookLevel(int w, int h, float fitWidth, float fitHeight) {
    if (int64_t(w) * h < firstLookPixels || !(fitWidth > 0) || !(fitHeight > 0)) return 0;
    const float fit = std::min({1.0f, fitWidth / float(w), fitHeight / float(h)});
    return std::min(3, ofTextureLevels::levelFor(fit));
}

// Whether the file starts as a JPEG does: only a JPEG decodes at a
// fraction of its size, so no other file is handed to a decoder for a
// first look.
bool startsAsJpeg(const std::string& path) {
    unsigned char start[3] = {};
    return ofReadPictureFileStart(path, start, sizeof start) == sizeof start && start[0] == 0xFF &&
           start[1] == 0xD8 && start[2] == 0xFF;
}

}  // namespace

struct pictureLoader::state {
    struct wanted {
        const void* slot;
        uint64_t ticket;
        std::string path;
        float fitWidth = 0, fitHeight = 0;  ///< the area it is shown whole in; 0: no first look
    };
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::deque<wanted> queue;
    std::optional<wanted> look;  ///< the first look asked for, the latest only
    uint64_t lookComing = 0;   ///< the ticket whose first look is asked for or decoding
    std::vector<finished> done;
    comingRows coming;
    bool idle = false;  ///< no picture was asked for a while: the spare textures may go
    bool lookThread = false;  ///< first looks are decoded
    bool decoding = false;
    bool stopping = false;
    uint64_t tickets = 0;
    int maxSide = 0;
    int signal = -1;  ///< written when rows or a decode are done; the main loop watches it

    void wake() const {
        const uint64_t one = 1;
        if (signal >= 0 && write(signal, &one, sizeof one) != sizeof one) {
            // The counter is full: the main loop is woken already.
        }
    }

    void runFirstLooks();

    // The answer to `w`, its result still to come.
    static finished answerTo(const wanted& w) {
        finished out;
        out.slot = w.slot;
        out.ticket = w.ticket;
        out.path = w.path;
        return out;
    }

    void run() {
        ofImageDecoder decoder;  // of this thread's own
        // A JPEG or PNG that ends early is shown as far as it decodes.
        decoder.setAcceptPartial(true);
        decoder.setWithFiller(true);
        decoder.start();
        std::unique_lock<std::mutex> hold(lock);
        bool decodedSinceIdle = false;
        for (;;) {
            const auto asked = [&] { return stopping || !queue.empty(); };
            // The textures kept for the next picture go once none has come
            // for a while.
            if (!changed.wait_for(hold, idleBeforeFreeing, asked)) {
                if (decodedSinceIdle) {
                    idle = true;
                    wake();
                }
                decodedSinceIdle = false;
                changed.wait(hold, asked);
            }
            if (stopping) return;
            decodedSinceIdle = true;
            const wanted next = queue.front();
            queue.pop_front();
            decoding = true;
            if (next.fitWidth > 0 && next.fitHeight > 0 && lookThread) {
                look = next;  // beside this decode, on the other thread
                lookComing = next.ticket;
                changed.notify_all();
            }
            hold.unlock();
            finished out = answerTo(next);
            const ofRowsDecoded strips = [&](const ofPixelRows& rows, int, int endRow) {
                std::lock_guard<std::mutex> holdRows(lock);
                coming = {next.slot, next.ticket, decoder.rowsMemory(), rows, endRow, lookComing == next.ticket};
                wake();
            };
            out.result = next.path.empty() ? ofPictureResult(ofRefusalKind::cannotBeRead, "no file was named")
                                           : decoder.decode(ofToDataPath(next.path), maxSide, ofMaxDecodedBytes,
                                                            out.picture, {}, strips, &out.frames);
            hold.lock();
            decoding = false;
            coming = comingRows();
            done.push_back(std::move(out));
            changed.notify_all();
            wake();
        }
    }
};

// The first looks: a picture decoded at the fraction of its size it is
// shown at, on a thread (and a decoder) of its own, beside the decode of
// the whole picture. One that cannot be had (a PNG, a progressive JPEG, a
// file that ends early) is no loss: the whole picture comes anyway.
void pictureLoader::state::runFirstLooks() {
    ofImageDecoder decoder;
    decoder.setWithFiller(true);
    decoder.start();
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        changed.wait(hold, [&] { return stopping || look; });
        if (stopping) return;
        const wanted next = *std::exchange(look, std::nullopt);
        hold.unlock();
        finished out = answerTo(next);
        decoder.setScaleFor([&](int w, int h) {
            out.wholeWidth = w;
            out.wholeHeight = h;
            out.firstLookLevel = firstLookLevel(w, h, next.fitWidth, next.fitHeight);
            return 1 << out.firstLookLevel;
        });
        const std::string path = ofToDataPath(next.path);
        out.result = startsAsJpeg(path) ? decoder.decode(path, maxSide, ofMaxDecodedBytes, out.picture)
                                        : ofPictureResult(ofRefusalKind::notSupported, "no JPEG");
        hold.lock();
        if (stopping) return;  // the signal may be closed by now
        if (lookComing == next.ticket) lookComing = 0;
        if (out.result) done.push_back(std::move(out));
        wake();
    }
}

pictureLoader::~pictureLoader() {
    if (!shared) return;
    ofUnwatchDescriptor(shared->signal);
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->stopping = true;
    shared->queue.clear();
    shared->changed.notify_all();
    // A decode under way ends by its deadline; the thread, which holds the
    // state too, goes then, or with the program.
}

bool pictureLoader::start(int maxSide, std::function<void()> onRows) {
    if (shared) return true;
    auto made = std::make_shared<state>();
    made->maxSide = maxSide;
    made->signal = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (made->signal < 0) return false;
    try {
        std::thread([made] {
            made->run();
            close(made->signal);
        }).detach();
    } catch (const std::system_error&) {
        close(made->signal);
        return false;
    }
    try {
        std::thread([made] { made->runFirstLooks(); }).detach();
        std::lock_guard<std::mutex> hold(made->lock);
        made->lookThread = true;
    } catch (const std::system_error&) {
        // Pictures come without a first look.
    }
    const int signal = made->signal;
    state* const loader = made.get();
    // Rows go up between frames; a frame is drawn once a picture (or a
    // first look) is done, first: its rows wait for the next wake.
    ofWatchDescriptor(signal, [signal, loader, onRows] {
        uint64_t count = 0;
        if (read(signal, &count, sizeof count) != sizeof count) return;
        std::unique_lock<std::mutex> hold(loader->lock);
        const bool finished = !loader->done.empty();
        const bool idle = std::exchange(loader->idle, false);
        hold.unlock();
        if (finished) ofRequestRedraw();
        else if (onRows) onRows();
        if (!idle) return;
        ofFreeSparePictures();
        ofGiveBackFreedPictureMemory();
    });
    shared = std::move(made);
    return true;
}

uint64_t pictureLoader::request(const void* slot, const std::string& path, float fitWidth, float fitHeight) {
    std::lock_guard<std::mutex> hold(shared->lock);
    for (auto it = shared->queue.begin(); it != shared->queue.end();)
        it = it->slot == slot ? shared->queue.erase(it) : it + 1;
    const uint64_t ticket = ++shared->tickets;
    shared->queue.push_back({slot, ticket, path, fitWidth, fitHeight});
    shared->changed.notify_all();
    return ticket;
}

std::vector<pictureLoader::finished> pictureLoader::take() {
    std::vector<finished> out;
    if (!shared) return out;
    std::lock_guard<std::mutex> hold(shared->lock);
    out.swap(shared->done);
    return out;
}

pictureLoader::comingRows pictureLoader::rowsComing() const {
    if (!shared) return {};
    std::lock_guard<std::mutex> hold(shared->lock);
    return shared->coming;
}

bool pictureLoader::busy() const {
    if (!shared) return false;
    std::lock_guard<std::mutex> hold(shared->lock);
    return shared->decoding || !shared->queue.empty() || !shared->done.empty();
}

bool pictureLoader::waitUntilDecoded(int timeoutMs) const {
    if (!shared) return true;
    std::unique_lock<std::mutex> hold(shared->lock);
    return shared->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                    [&] { return !shared->decoding && shared->queue.empty(); });
}
