// Each band's rows of both pictures made ready for the card on threads of
// their own, a band or two ahead of the GL thread: the rows are waited for
// there (as they come from the decoders) and copied into the layout the
// card stores without a conversion of its own (4 channels, red first; grey
// as it is). So the GL thread only hands over whole rows, draws and reads
// back, and the copying and the first touch of the decoded pages run
// beside it. The values reach the shader exactly as before: a colour
// picture's texels read the same from 4 channels with an opaque alpha as
// from 3.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "ofPixelRows.h"

class renderInput;

/// Columns or rows [first, end) of a picture `size` long, as the shader reads
/// them at those texels: where they begin past its edge, its last one alone
/// (clamping repeats it beyond the tile as beyond the picture).
void clampedSpan(int first, int end, int size, int& from, int& to);

/// One band as the card takes it.
struct stagedBand {
    int y = 0, rows = 0;
    /// The band's rows of the base, every column.
    ofPixelRows base;
    /// The rows of the blend that the band samples, from row `blendTop`,
    /// and its columns from 0 as far as the base reaches.
    ofPixelRows blend;
    int blendTop = 0;
    /// The blend's own width and height.
    int blendWidth = 0, blendHeight = 0;
};

class bandStager {
public:
    /// Starts staging the bands of `bandHeight` rows of a base of width x
    /// height blended with `blend`, from the top.
    bandStager(renderInput& base, int width, int height, renderInput& blend, int bandHeight);
    /// Stops staging (after the band it waits for, if any).
    ~bandStager();
    bandStager(const bandStager&) = delete;
    bandStager& operator=(const bandStager&) = delete;

    /// The next band, once it is ready; null after the last, or when an
    /// input failed (failed() then says so).
    const stagedBand* next();
    /// The GL thread is done with the band next() gave last.
    void done();
    /// True when an input failed, so that no more bands came.
    bool failed();

private:
    /// Each picture's copies are made by a thread of its own (a lane).
    static constexpr int lanes = 2;
    struct slot {
        stagedBand band;
        std::unique_ptr<uint8_t[]> bytes[lanes];
        size_t size[lanes] = {0, 0};
        bool ready[lanes] = {false, false};
    };
    void stageAll(int lane);
    bool stage(int lane, slot& into, int y);

    renderInput* inputs[lanes];
    const int width, height, bandHeight, bandCount;
    static constexpr int slotCount = 2;
    slot slots[slotCount];
    int taken = 0;  ///< bands given to the GL thread
    bool inputFailed = false, stopping = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread threads[lanes];
};
