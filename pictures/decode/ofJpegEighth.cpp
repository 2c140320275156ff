// From the DC differences to pixels: the differences summed per component
// (back to zero at every restart), each block's DC taken as libjpeg's
// one-pixel inverse transform takes it, chroma upsampled, YCbCr turned into
// RGB with libjpeg's own fixed-point tables, so that what differs from
// libjpeg's decode is only what a DC-only decode must lose.
#include "ofJpegEighth.h"

#include <algorithm>
#include <memory>
#include <exception>

#include "ofJpegDcScan.h"
#include "ofJpegEntropyData.h"
#include "ofJpegFrame.h"
#include "ofTaskThreads.h"

namespace {

// One byte a block: the block's mean, for each component.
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
// component's plane from the MCU's corner, and its quantisation step.
struct mcuLayout {
    int blocks = 0;
    int componentOf[10] = {}, quant[10] = {};
    size_t offset[10] = {};
    size_t across[3] = {}, down[3] = {};  ///< how far one MCU moves a corner in each plane

    mcuLayout(const ofJpegFrame& frame, blockPlane planes[3]) {
        const bool grey = frame.componentCount == 1;
        for (int c = 0; c < frame.componentCount; ++c) {
            const ofJpegComponent& component = frame.components[c];
            const int h = grey ? 1 : component.h, v = grey ? 1 : component.v;
            planes[c].width = frame.mcusAcross() * h;
            planes[c].height = frame.mcusDown() * v;
            planes[c].values.assign(size_t(planes[c].width) * size_t(planes[c].height), 0);
            across[c] = size_t(h);
            down[c] = size_t(planes[c].width) * size_t(v);
            for (int by = 0; by < v; ++by)
                for (int bx = 0; bx < h; ++bx, ++blocks) {
                    componentOf[blocks] = c;
                    quant[blocks] = frame.dcQuant[frame.components[c].quantTable];
                    offset[blocks] = size_t(by) * size_t(planes[c].width) + size_t(bx);
                }
        }
    }
};

// The block means of MCU rows `first` to `last` (not included), the DC
// predictors as they stand at the first; predictors wrap as they would,
// unsigned, on a hostile file.
void blockMeanRows(const mcuLayout& layout, const ofJpegFrame& frame, const int16_t* differences, blockPlane planes[3],
                   const uint32_t* carried, int first, int last) {
    const size_t across = size_t(frame.mcusAcross()), interval = size_t(frame.restartInterval);
    uint32_t predictor[3] = {carried[0], carried[1], carried[2]};
    size_t mcu = size_t(first) * across, phase = interval ? mcu % interval : 0;
    const int16_t* next = differences + mcu * size_t(layout.blocks);
    uint8_t* rowCorner[3] = {};
    for (int c = 0; c < frame.componentCount; ++c)
        rowCorner[c] = planes[c].values.data() + size_t(first) * layout.down[c];
    for (int my = first; my < last; ++my) {
        uint8_t* corner[3] = {rowCorner[0], rowCorner[1], rowCorner[2]};
        for (size_t mx = 0; mx < across; ++mx) {
            if (interval) {
                if (phase == 0) predictor[0] = predictor[1] = predictor[2] = 0;
                if (++phase == interval) phase = 0;
            }
            for (int b = 0; b < layout.blocks; ++b) {
                const int c = layout.componentOf[b];
                predictor[c] += uint32_t(int32_t(*next++));
                corner[c][layout.offset[b]] = blockMean(int32_t(predictor[c]), layout.quant[b]);
            }
            for (int c = 0; c < frame.componentCount; ++c) corner[c] += layout.across[c];
        }
        for (int c = 0; c < frame.componentCount; ++c) rowCorner[c] += layout.down[c];
    }
}

// The DC differences summed up (back to zero at every restart) into each
// block's mean: first the predictors at each MCU row's start, a quick pass
// on this thread, then the rows on all of them.
bool blockMeans(const ofJpegFrame& frame, const std::vector<int16_t>& differences, blockPlane planes[3], int threads) {
    const mcuLayout layout(frame, planes);
    const int down = frame.mcusDown();
    const size_t across = size_t(frame.mcusAcross()), interval = size_t(frame.restartInterval);
    std::vector<uint32_t> carried(size_t(down) * 3);
    uint32_t predictor[3] = {0, 0, 0};
    const int16_t* next = differences.data();
    size_t phase = 0;
    for (int my = 0; my < down; ++my) {
        std::copy_n(predictor, 3, &carried[size_t(my) * 3]);
        for (size_t mx = 0; mx < across; ++mx) {
            if (interval) {
                if (phase == 0) predictor[0] = predictor[1] = predictor[2] = 0;
                if (++phase == interval) phase = 0;
            }
            for (int b = 0; b < layout.blocks; ++b) predictor[layout.componentOf[b]] += uint32_t(int32_t(*next++));
        }
    }
    const int bands = std::min(down, threads * 2);
    return ofRunTasks(bands, threads, [&](int band) {
        const int first = down * band / bands, last = down * (band + 1) / bands;
        blockMeanRows(layout, frame, differences.data(), planes, &carried[size_t(first) * 3], first, last);
    });
}

// Row y of a chroma plane at the luma's rate, `samples` wide (x samples,
// which the edge is repeated past) and `rows` high, as libjpeg's smooth
// upsampling makes it: each output sample 3/4 of the nearer input and 1/4
// of the farther, in each direction sampled at half the rate.
void upsampledRow(const blockPlane& plane, int ratioX, int ratioY, int samples, int rows, int y, int* sums,
                  uint8_t* out, int width) {
    const int nearRow = y / ratioY;
    const uint8_t* nearLine = plane.row(nearRow);
    if (ratioY == 2) {
        const int farRow = y & 1 ? std::min(nearRow + 1, rows - 1) : std::max(nearRow - 1, 0);
        const uint8_t* farLine = plane.row(farRow);
        for (int i = 0; i < samples; ++i) sums[i] = 3 * nearLine[i] + farLine[i];
    } else {
        for (int i = 0; i < samples; ++i) sums[i] = nearLine[i];
    }
    if (ratioX == 1) {
        const int bias = ratioY == 2 ? (y & 1 ? 2 : 1) : 0, shift = ratioY == 2 ? 2 : 0;
        for (int x = 0; x < width; ++x) out[x] = uint8_t((sums[x] + bias) >> shift);
        return;
    }
    // Across, the bias alternates as libjpeg's does so that rounding leans
    // neither way; with a vertical step too the sums are four times bigger.
    const int shift = ratioY == 2 ? 4 : 2;
    const int evenBias = ratioY == 2 ? 8 : 1, oddBias = ratioY == 2 ? 7 : 2;
    for (int i = 0; i < samples; ++i) {
        const int left = sums[std::max(i - 1, 0)], right = sums[std::min(i + 1, samples - 1)];
        if (2 * i < width) out[2 * i] = uint8_t((3 * sums[i] + left + evenBias) >> shift);
        if (2 * i + 1 < width) out[2 * i + 1] = uint8_t((3 * sums[i] + right + oddBias) >> shift);
    }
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

void writeColourRows(const ofJpegFrame& frame, const blockPlane planes[3], const ofRowTarget& target, int firstRow,
                     int lastRow) {
    static const colourTables tables;
    const int width = target.width, height = target.height;
    int ratioX[3], ratioY[3], samples[3], rows[3];
    for (int c = 1; c < 3; ++c) {
        ratioX[c] = frame.maxH / frame.components[c].h;
        ratioY[c] = frame.maxV / frame.components[c].v;
        samples[c] = (width + ratioX[c] - 1) / ratioX[c];
        rows[c] = (height + ratioY[c] - 1) / ratioY[c];
    }
    std::vector<int> sums(size_t(width) + 1);
    std::vector<uint8_t> cb(static_cast<size_t>(width)), cr(static_cast<size_t>(width));
    const int red = target.blueFirst ? 2 : 0, blue = 2 - red, step = target.channels;
    for (int y = firstRow; y < lastRow; ++y) {
        upsampledRow(planes[1], ratioX[1], ratioY[1], samples[1], rows[1], y, sums.data(), cb.data(), width);
        upsampledRow(planes[2], ratioX[2], ratioY[2], samples[2], rows[2], y, sums.data(), cr.data(), width);
        const uint8_t* luma = planes[0].row(y);
        uint8_t* out = target.top + target.stride * size_t(y);
        for (int x = 0; x < width; ++x, out += step) {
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
    std::vector<int16_t> differences;
    {
        ofJpegEntropyData data;
        if (!ofGatherEntropyData(file, size, frame->scanStart, frame->restartInterval > 0, threads, data) ||
            !ofDecodeDcDifferences(*frame, data, threads, pieceBits, differences))
            return false;
    }
    blockPlane planes[3];
    if (!blockMeans(*frame, differences, planes, threads)) return false;
    differences = std::vector<int16_t>();
    const int bands = std::min(target.height, threads * 2);
    const bool written = ofRunTasks(bands, threads, [&](int band) {
        const int first = target.height * band / bands, last = target.height * (band + 1) / bands;
        if (frame->componentCount == 3) return writeColourRows(*frame, planes, target, first, last);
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
