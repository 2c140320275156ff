// A picture decoding on a thread of its own (a decoder process of its own),
// whose rows the bands read as they come: the render of a picture that the
// decoder gives row by row starts with its first rows, not after its last.
// The rows read stay mapped while this lives, whatever becomes of the
// decode; a band that reaches the picture's last row (or `wholeBy`) waits
// for the decode to have loaded, so that nothing is written of a picture
// that fails after all.
#pragma once
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "ofDecodedPicture.h"
#include "ofPictureResult.h"
#include "renderOptions.h"
#include "tiledRender.h"

class streamedDecode : public renderInput {
public:
    /// Starts decoding `file` at once.
    explicit streamedDecode(const namedFile& file);
    ~streamedDecode() override { join(); }
    streamedDecode(const streamedDecode&) = delete;
    streamedDecode& operator=(const streamedDecode&) = delete;

    void join();
    /// Waits for the decode: loaded, or why not; `picture` then holds it.
    const ofPictureResult& result();
    /// Waits until the picture's size is known; false when it failed first.
    bool size(int& width, int& height);
    bool read(int endRow, ofPixelRows& rows) override;
    /// Rows from which on a read waits for the whole picture (a blend read
    /// no further than its base's height must still have loaded).
    void setWholeBy(int rows) { wholeBy = rows; }

    const namedFile file;
    ofDecodedPicture picture;

private:
    void decode();

    std::mutex lock;
    std::condition_variable changed;
    ofPixelRows rowsSoFar;  ///< the whole picture's rows, once any came
    int rowsReady = 0;
    bool finished = false;
    int wholeBy = INT_MAX;
    std::shared_ptr<ofPictureMemory> holder;  ///< keeps rowsSoFar mapped
    ofPictureResult decoded;
    std::thread thread;
};
