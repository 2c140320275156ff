// The decode's thread hands its rows over under a lock; the bands wait on it.
#include "streamedDecode.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ofImageDecoder.h"
#include "ofPictureBudget.h"

streamedDecode::streamedDecode(const namedFile& file) : file(file), thread([this] { decode(); }) {}

void streamedDecode::decode() {
    // Tiles of any picture reach the card; the decoder's own limit on the
    // sides and the memory budget stand.
    ofImageDecoder decoder;
    ofDecodedPicture out;
    auto rowsDone = [&](const ofPixelRows& rows, int, int endRow) {
        std::lock_guard<std::mutex> hold(lock);
        if (!holder) holder = decoder.decodingMemory();
        if (!holder) return;  // not mapped for anyone but the decode
        rowsSoFar = rows;
        rowsReady = endRow;
        changed.notify_all();
    };
    const ofPictureResult result =
        decoder.decode(file.path, std::numeric_limits<int>::max(), ofMaxDecodedBytes, out, nullptr, rowsDone);
    std::lock_guard<std::mutex> hold(lock);
    decoded = result;
    if (result) {
        picture = std::move(out);
        rowsSoFar = picture.rows();
        rowsReady = rowsSoFar.height;
    }
    finished = true;
    changed.notify_all();
}

void streamedDecode::join() {
    if (thread.joinable()) thread.join();
}

const ofPictureResult& streamedDecode::result() {
    join();
    return decoded;
}

bool streamedDecode::size(int& width, int& height) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return finished || rowsSoFar.top; });
    if (finished && !decoded) return false;
    width = rowsSoFar.width;
    height = rowsSoFar.height;
    return true;
}

bool streamedDecode::read(int endRow, ofPixelRows& rows) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] {
        if (finished) return true;
        if (!rowsSoFar.top || endRow >= wholeBy) return false;
        const int wanted = std::min(endRow, rowsSoFar.height);
        return wanted < rowsSoFar.height && rowsReady >= wanted;
    });
    if (!decoded && finished) return false;
    rows = rowsSoFar;
    return rows.top != nullptr;
}
