// The staging thread, the copy into the card's layout, and the hand-over.
#include "bandStager.h"

#include <algorithm>
#include <cstring>

#include "tiledRender.h"

namespace {

// Colour pixels of `channels` (3 or 4) into 4, red first, opaque where
// they have no alpha; `red` and `blue` are where those lie in a pixel.
template <int channels, int red, int blue>
void widenRow(const uint8_t* from, uint8_t* to, int width) {
    for (int x = 0; x < width; ++x, from += channels, to += 4) {
        to[0] = from[red];
        to[1] = from[1];
        to[2] = from[blue];
        to[3] = channels == 4 ? from[3] : 255;
    }
}

// `rows` packed into `bytes` (grown when short) in the card's own layout:
// colour as 4 channels red first, anything else as it is.
ofPixelRows packForCard(const ofPixelRows& rows, std::unique_ptr<uint8_t[]>& bytes, size_t& size) {
    const bool colour = rows.channels == 3 || rows.channels == 4;
    const int channels = colour ? 4 : rows.channels;
    const size_t rowBytes = size_t(rows.width) * size_t(channels);
    if (size < rowBytes * size_t(rows.height)) {
        size = rowBytes * size_t(rows.height);
        bytes.reset(new uint8_t[size]);  // every byte is written below
    }
    for (int y = 0; y < rows.height; ++y) {
        const uint8_t* from = rows.top + long(y) * rows.stride;
        uint8_t* to = bytes.get() + rowBytes * size_t(y);
        if (rows.channels == 3 && rows.blueFirst) widenRow<3, 2, 0>(from, to, rows.width);
        else if (rows.channels == 3) widenRow<3, 0, 2>(from, to, rows.width);
        else if (rows.channels == 4 && rows.blueFirst) widenRow<4, 2, 0>(from, to, rows.width);
        else std::memcpy(to, from, rowBytes);
    }
    ofPixelRows packed = ofPixelRows::packed(bytes.get(), rows.width, rows.height, channels);
    return packed;
}

}  // namespace

void clampedSpan(int first, int end, int size, int& from, int& to) {
    from = std::min(first, size - 1);
    to = std::max(from + 1, std::min(end, size));
}

bandStager::bandStager(renderInput& base, int width, int height, renderInput& blend, int bandHeight)
    : inputs{&base, &blend}, width(width), height(height), bandHeight(std::max(1, bandHeight)),
      bandCount((height + this->bandHeight - 1) / this->bandHeight) {
    for (int lane = 0; lane < lanes; ++lane) threads[lane] = std::thread([this, lane] { stageAll(lane); });
}

bandStager::~bandStager() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
}

bool bandStager::stage(int lane, slot& into, int y) {
    const int rows = std::min(bandHeight, height - y);
    ofPixelRows picture;
    if (!inputs[lane]->read(y + rows, picture)) return false;
    stagedBand& band = into.band;
    if (lane == 0) {
        band.y = y;
        band.rows = rows;
        band.base = packForCard(picture.part(0, y, width, rows), into.bytes[lane], into.size[lane]);
    } else {
        int top, end;
        clampedSpan(y, y + rows, picture.height, top, end);
        band.blendTop = top;
        band.blendWidth = picture.width;
        band.blendHeight = picture.height;
        band.blend = packForCard(picture.part(0, top, std::min(width, picture.width), end - top), into.bytes[lane],
                                 into.size[lane]);
    }
    inputs[lane]->doneReading(y + rows);
    return true;
}

void bandStager::stageAll(int lane) {
    for (int band = 0; band < bandCount; ++band) {
        slot& into = slots[band % slotCount];
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return stopping || inputFailed || !into.ready[lane]; });
            if (stopping || inputFailed) return;
        }
        const bool ok = stage(lane, into, band * bandHeight);
        {
            std::lock_guard<std::mutex> hold(lock);
            if (ok) into.ready[lane] = true;
            else inputFailed = true;
        }
        changed.notify_all();
        if (!ok) return;
    }
}

const stagedBand* bandStager::next() {
    std::unique_lock<std::mutex> hold(lock);
    if (taken >= bandCount) return nullptr;
    slot& from = slots[taken % slotCount];
    changed.wait(hold, [&] { return inputFailed || (from.ready[0] && from.ready[1]); });
    return inputFailed ? nullptr : &from.band;
}

void bandStager::done() {
    {
        std::lock_guard<std::mutex> hold(lock);
        slot& used = slots[taken % slotCount];
        used.ready[0] = used.ready[1] = false;
        ++taken;
    }
    changed.notify_all();
}

bool bandStager::failed() {
    std::lock_guard<std::mutex> hold(lock);
    return inputFailed;
}
