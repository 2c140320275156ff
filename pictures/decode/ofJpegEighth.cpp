// From the DC differences to pixels: the differences summed per component
// (back to zero at every restart), each block's DC taken as libjpeg's
// one-pixel inverse transform takes it, a half-rate chroma block's halves
// or quarters from its sums, YCbCr turned into RGB with libjpeg's own
// fixed-point tables.
#include "ofJpegEighth.h"

#include <algorithm>
#include <memory>
#include <exception>

#include "ofJpegDcScan.h"
#include "ofJpegEntropyData.h"
#include "ofJpegFrame.h"
#include "ofTaskThreads.h"

namespace {

// One byte an eighth-size pixel of a component: a block's mean, or for a
// chroma block told apart in halves, the mean of each half or quarter.
struct blockPlane {
    std::vector<uint8_t> values;
    int width = 0, height = 0;
    const uint8_t* row(int y) const { return values.data() + size_t(y) * size_t(width); }
};

uint8_t blockMean(int32_t dc, int quant) {
    // The coefficient is 16 bits wide in libjpeg; the descale rounds by
    // adding half and shifting (towards minus infinity).
    const int32_t value = int32_t(int16_t(dc)) * quant;
    return uint8_t(std::clamp(128 + ((value + 4) >> 3), 0, 255));
}

// Where the blocks of an MCU go: each one's component, its place in that
// component's plane from the MCU's corner, its quantisation step, and in
// how many parts across and down it is split (2 for a chroma block of half
// the luma's rate that way).
struct mcuLayout {
    int blocks = 0;
    int componentOf[10] = {}, quant[10] = {};
    size_t offset[10] = {};
    int partsAcross[3] = {1, 1, 1}, partsDown[3] = {1, 1, 1};
    size_t across[3] = {}, down[3] = {};  ///< how far one MCU moves a corner in each plane
    size_t stride[3] = {};

    mcuLayout(const ofJpegFrame& frame, blockPlane planes[3]) {
        const bool grey = frame.componentCount == 1;
        for (int c = 0; c < frame.componentCount; ++c) {
            const ofJpegComponent& component = frame.components[c];
            const int h = grey ? 1 : component.h, v = grey ? 1 : component.v;
            partsAcross[c] = grey ? 1 : frame.maxH / h;
            partsDown[c] = grey ? 1 : frame.maxV / v;
            planes[c].width = frame.mcusAcross() * h * partsAcross[c];
            planes[c].height = frame.mcusDown() * v * partsDown[c];
            planes[c].values.assign(size_t(planes[c].width) * size_t(planes[c].height), 0);
            stride[c] = size_t(planes[c].width);
            across[c] = size_t(h * partsAcross[c]);
            down[c] = stride[c] * size_t(v * partsDown[c]);
            for (int by = 0; by < v; ++by)
                for (int bx = 0; bx < h; ++bx, ++blocks) {
                    componentOf[blocks] = c;
                    quant[blocks] = frame.dcQuant[frame.components[c].quantTable];
                    offset[blocks] = size_t(by * partsDown[c]) * stride[c] + size_t(bx * partsAcross[c]);
                }
        }
    }
};

// A chroma block's halves or quarters, from its DC and its sums.
void writeParts(const mcuLayout& layout, int c, int32_t dc, int quant, const ofBlockValues& values, uint8_t* at) {
    const int64_t dc16 = 2048 + 2 * int64_t(int16_t(dc)) * quant;  // 16 (128 + DC / 8)
    for (int j = 0; j < layout.partsDown[c]; ++j)
        for (int i = 0; i < layout.partsAcross[c]; ++i) {
            const int across = layout.partsAcross[c] == 2 ? 1 - 2 * i : 0;
            const int down = layout.partsDown[c] == 2 ? 1 - 2 * j : 0;
            const int64_t value = (ofHalfValue(dc16, values, across, down) + 8) >> 4;
            at[size_t(j) * layout.stride[c] + size_t(i)] = uint8_t(std::clamp<int64_t>(value, 0, 255));
        }
}

// At the first MCU of a restart interval the predictors go back to zero;
// `phase` counts the MCUs into the interval (none when `interval` is 0).
void restartPredictors(size_t& phase, size_t interval, uint32_t predictor[3]) {
    if (!interval) return;
    if (phase == 0) predictor[0] = predictor[1] = predictor[2] = 0;
    if (++phase == interval) phase = 0;
}

// The block means of MCU rows `first` to `last` (not included), the DC
// predictors as they stand at the first; predictors wrap as they would,
// unsigned, on a hostile file.
void blockMeanRows(const mcuLayout& layout, const ofJpegFrame& frame, const ofBlockValues* blocks,
                   blockPlane planes[3], const uint32_t* carried, int first, int last) {
    const size_t across = size_t(frame.mcusAcross()), interval = size_t(frame.restartInterval);
    uint32_t predictor[3] = {carried[0], carried[1], carried[2]};
    size_t mcu = size_t(first) * across, phase = interval ? mcu % interval : 0;
    const ofBlockValues* next = blocks + mcu * size_t(layout.blocks);
    uint8_t* rowCorner[3] = {};
    for (int c = 0; c < frame.componentCount; ++c)
        rowCorner[c] = planes[c].values.data() + size_t(first) * layout.down[c];
    for (int my = first; my < last; ++my) {
        uint8_t* corner[3] = {rowCorner[0], rowCorner[1], rowCorner[2]};
        for (size_t mx = 0; mx < across; ++mx) {
            restartPredictors(phase, interval, predictor);
            for (int b = 0; b < layout.blocks; ++b, ++next) {
                const int c = layout.componentOf[b];
                predictor[c] += uint32_t(int32_t(next->dc));
                if (layout.partsAcross[c] * layout.partsDown[c] == 1)
                    corner[c][layout.offset[b]] = blockMean(int32_t(predictor[c]), layout.quant[b]);
                else
                    writeParts(layout, c, int32_t(predictor[c]), layout.quant[b], *next, corner[c] + layout.offset[b]);
            }
            for (int c = 0; c < frame.componentCount; ++c) corner[c] += layout.across[c];
        }
        for (int c = 0; c < frame.componentCount; ++c) rowCorner[c] += layout.down[c];
    }
}

// The DC differences summed up (back to zero at every restart) into each
// block's mean: first the predictors at each MCU row's start, a quick pass
// on this thread, then the rows on all of them.
bool blockMeans(const ofJpegFrame& frame, const std::vector<ofBlockValues>& blocks, blockPlane planes[3], int threads) {
    const mcuLayout layout(frame, planes);
    const int down = frame.mcusDown();
    const size_t across = size_t(frame.mcusAcross()), interval = size_t(frame.restartInterval);
    std::vector<uint32_t> carried(size_t(down) * 3);
    uint32_t predictor[3] = {0, 0, 0};
    const ofBlockValues* next = blocks.data();
    size_t phase = 0;
    for (int my = 0; my < down; ++my) {
        std::copy_n(predictor, 3, &carried[size_t(my) * 3]);
        for (size_t mx = 0; mx < across; ++mx) {
            restartPredictors(phase, interval, predictor);
            for (int b = 0; b < layout.blocks; ++b) predictor[layout.componentOf[b]] += uint32_t(int32_t((next++)->dc));
        }
    }
    const int bands = std::min(down, threads * 2);
    return ofRunTasks(bands, threads, [&](int band) {
        const int first = down * band / bands, last = down * (band + 1) / bands;
        blockMeanRows(layout, frame, blocks.data(), planes, &carried[size_t(first) * 3], first, last);
    });
}

// libjpeg's YCbCr to RGB tables: 16 fractional bits, rounded once.
struct colourTables {
    int crToRed[256], cbToBlue[256];
    int32_t crToGreen[256], cbToGreen[256];
    colourTables() {
        constexpr int bits = 16;
        constexpr int32_t half = int32_t(1) << (bits - 1);
        auto fixed = [](double x) { return int32_t(x * (1 << bits) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int32_t x = i - 128;
            crToRed[i] = int((fixed(1.40200) * x + half) >> bits);
            cbToBlue[i] = int((fixed(1.77200) * x + half) >> bits);
            crToGreen[i] = -fixed(0.71414) * x;
            cbToGreen[i] = -fixed(0.34414) * x + half;
        }
    }
};

uint8_t clampByte(int value) { return uint8_t(std::clamp(value, 0, 255)); }

void writeColourRows(const blockPlane planes[3], const ofRowTarget& target, int firstRow, int lastRow) {
    static const colourTables tables;
    const int red = target.blueFirst ? 2 : 0, blue = 2 - red, step = target.channels;
    for (int y = firstRow; y < lastRow; ++y) {
        const uint8_t *luma = planes[0].row(y), *cb = planes[1].row(y), *cr = planes[2].row(y);
        uint8_t* out = target.top + target.stride * size_t(y);
        for (int x = 0; x < target.width; ++x, out += step) {
            const int l = luma[x];
            out[red] = clampByte(l + tables.crToRed[cr[x]]);
            out[1] = clampByte(l + int((tables.cbToGreen[cb[x]] + tables.crToGreen[cr[x]]) >> 16));
            out[blue] = clampByte(l + tables.cbToBlue[cb[x]]);
            if (step == 4) out[3] = 255;
        }
    }
}

bool takesTarget(const ofJpegFrame& frame, const ofRowTarget& target) {
    const bool grey = frame.componentCount == 1;
    return target.top && target.width == (frame.width + 7) / 8 && target.height == (frame.height + 7) / 8 &&
           (grey ? target.channels == 1 : target.channels == 3 || target.channels == 4) &&
           target.stride >= size_t(target.width) * size_t(target.channels);
}

// The decode, which may throw when memory runs out.
bool decodeEighth(const unsigned char* file, size_t size, const ofRowTarget& target, int threads, uint64_t pieceBits,
                  std::vector<unsigned char>* iccProfile) {
    std::unique_ptr<ofJpegFrame> frame(new ofJpegFrame());
    std::vector<unsigned char> profile;
    if (!ofReadJpegFrame(file, size, *frame, iccProfile ? &profile : nullptr) || !takesTarget(*frame, target))
        return false;
    std::vector<ofBlockValues> differences;
    {
        ofJpegEntropyData data;
        if (!ofGatherEntropyData(file, size, frame->scanStart, frame->restartInterval > 0, threads, data) ||
            !ofDecodeDcDifferences(*frame, data, threads, pieceBits, differences))
            return false;
    }
    blockPlane planes[3];
    if (!blockMeans(*frame, differences, planes, threads)) return false;
    differences = std::vector<ofBlockValues>();
    const int bands = std::min(target.height, threads * 2);
    const bool written = ofRunTasks(bands, threads, [&](int band) {
        const int first = target.height * band / bands, last = target.height * (band + 1) / bands;
        if (frame->componentCount == 3) return writeColourRows(planes, target, first, last);
        for (int y = first; y < last; ++y)
            std::copy_n(planes[0].row(y), target.width, target.top + target.stride * size_t(y));
    });
    if (!written) return false;
    if (iccProfile) *iccProfile = std::move(profile);
    return true;
}

}  // namespace

bool ofDecodeJpegEighthInPieces(const unsigned char* file, size_t size, const ofRowTarget& target, int threads,
                                uint64_t pieceBits, std::vector<unsigned char>* iccProfile) {
    if (iccProfile) iccProfile->clear();
    try {
        return decodeEighth(file, size, target, std::max(1, std::min(threads, 64)), pieceBits, iccProfile);
    } catch (const std::exception&) {
        return false;  // memory ran out: libjpeg, which the caller turns to, needs far less
    }
}

bool ofDecodeJpegEighth(const unsigned char* file, size_t size, const ofRowTarget& target, int threads,
                        std::vector<unsigned char>* iccProfile) {
    return ofDecodeJpegEighthInPieces(file, size, target, threads, 0, iccProfile);
}
