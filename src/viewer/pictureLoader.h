// pictureLoader: the viewer's pictures decoded on a thread of its own, so
// that no decode (a big picture, a slow or hostile one, up to the decoder's
// deadlines) holds the window's thread: the window draws and answers input
// meanwhile, and each finished picture is handed back between two frames
// (its upload is the window thread's, as every GL call is). A picture
// that decodes row by row is handed over strip by strip meanwhile, so that
// the window thread uploads each as it comes (the rows of an opaque colour
// one with a filler byte, as a texture takes them) and only the last strip
// is left once the decode ends. The thread
// keeps a decoder process of its own (a decoder dies with the thread that
// started it) and decodes one picture at a time, in the order asked; a
// newer request for the same slot takes the place of one still waiting.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofImageDecoder.h"
#include "ofPictureResult.h"

class pictureLoader {
public:
    /// A decode that is done: the pixels, mapped, when `result` says it
    /// loaded.
    struct finished {
        const void* slot = nullptr;
        uint64_t ticket = 0;
        std::string path;  ///< as asked for
        ofPictureResult result;
        ofDecodedPicture picture;
        ofAnimationPtr frames;  ///< an animation's, `picture` then empty
        /// Above 0, a first look: `picture` is the picture at 1 / 2^level
        /// of its sides, whose own size is `wholeWidth` x `wholeHeight`; the
        /// whole picture follows with the same ticket.
        int firstLookLevel = 0;
        int wholeWidth = 0, wholeHeight = 0;
    };

    /// The rows done so far of the picture decoding now, in the memory the
    /// decoder writes them into (held here, so they stay readable).
    struct comingRows {
        const void* slot = nullptr;
        uint64_t ticket = 0;
        std::shared_ptr<ofPictureMemory> memory;
        ofPixelRows rows;  ///< the whole picture, of which the top `rowsDone` are done
        int rowsDone = 0;
        bool firstLookComing = false;  ///< its first look is decoding still
    };

    pictureLoader() = default;
    ~pictureLoader();
    pictureLoader(const pictureLoader&) = delete;
    pictureLoader& operator=(const pictureLoader&) = delete;

    /// Starts the thread (on the window's thread, which it wakes through
    /// the main loop when a picture is done) for pictures whose sides are at
    /// most `maxSide`. False when it could not be started.
    /// `onRows`, when given, runs on the window's thread (from its main
    /// loop) whenever more rows of a picture are done (see rowsComing).
    bool start(int maxSide, std::function<void()> onRows = {});
    bool running() const { return bool(shared); }

    /// Asks for the file at `path` (data path rule applied) for `slot`; the
    /// ticket its finished decode carries. With an area it is shown whole
    /// in (`fitWidth` x `fitHeight`), a big JPEG comes first as a first look
    /// (decoded at the fraction of its size it is shown at, beside the
    /// decode of the whole picture), then whole.
    uint64_t request(const void* slot, const std::string& path, float fitWidth = 0, float fitHeight = 0);
    /// The decodes done since the last call, in the order asked.
    std::vector<finished> take();
    /// The rows of the decode under way done so far (none: rowsDone 0).
    comingRows rowsComing() const;
    /// True while a request waits, decodes, or is done and not yet taken.
    bool busy() const;
    /// Waits until no request waits or decodes, at most `timeoutMs`
    /// (for tests and benchmarks); whether none does.
    bool waitUntilDecoded(int timeoutMs) const;

private:
    struct state;
    std::shared_ptr<state> shared;
};
