// A picture decoding on a thread of its own (a decoder process of its own),
// whose rows the bands read as they come: the render of a picture that the
// decoder gives row by row starts with its first rows, not after its last.
//
// The rows read stay mapped while this lives, whatever becomes of the
// decode (it holds a share of their memory). A band that needs a picture's
// last row, or reaches `wholeBy`, waits for the decode to have ended, so
// that a picture that fails on the way fails the render before its last
// band is written (and a failed render leaves no file). A picture that
// ends early and is accepted so (--partial) is drawn from its rows as they
// came, and from the copy with the rest transparent once it has ended.
#pragma once
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ofAnimation.h"
#include "ofDecodedPicture.h"
#include "ofPictureResult.h"
#include "renderAnimation.h"
#include "renderOptions.h"
#include "tiledRender.h"

class streamedDecode : public renderInput {
public:
    /// Starts decoding `file` at once; with `partial` a file that ends early
    /// is accepted, with `withFrames` an animation comes with every frame.
    streamedDecode(const namedFile& file, bool partial, bool withFrames);
    ~streamedDecode() override { join(); }
    streamedDecode(const streamedDecode&) = delete;
    streamedDecode& operator=(const streamedDecode&) = delete;

    void join();
    /// Waits for the decode: loaded, or why not. A file that ended early is
    /// said on standard error (once).
    const ofPictureResult& result();
    /// Waits until the picture's rows begin to come or the decode ends:
    /// true, with its size, for a still picture; false for one that failed
    /// or came as an animation.
    bool size(int& width, int& height);
    bool read(int endRow, ofPixelRows& rows) override;
    /// Rows from which on a read waits for the whole picture (a blend read
    /// no further than its base's height must still have loaded).
    void setWholeBy(int rows) { wholeBy = rows; }

    /// The decoded rows, once result() said loaded: as the decoder gave
    /// them, or for a file that ended early the copy with the rest
    /// transparent.
    const ofPixelRows& rows() const { return withAlpha.empty() ? picture.rows() : partRows; }
    /// What the renderer blends of it, once result() said loaded.
    animatedInput input() const { return {frames.get(), rows()}; }

    const namedFile file;

private:
    void decode(bool partial, bool withFrames);

    std::mutex lock;
    std::condition_variable changed;
    ofPixelRows rowsSoFar;  ///< the whole picture's rows, once any came
    int rowsReady = 0;
    bool finished = false, said = false;
    int wholeBy = INT_MAX;
    std::shared_ptr<ofPictureMemory> holder;  ///< keeps rowsSoFar mapped
    ofDecodedPicture picture;
    ofAnimationPtr frames;  ///< an animation's frames (`picture` then empty)
    std::vector<unsigned char> withAlpha;
    ofPixelRows partRows;
    ofPictureResult decoded;
    std::thread thread;
};
