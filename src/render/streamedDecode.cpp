// The decode's thread hands its rows over under a lock; the bands wait on it.
#include "streamedDecode.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ofImageDecoder.h"
#include "ofLog.h"
#include "ofPartialPicture.h"
#include "ofPictureBudget.h"
#include "ofReport.h"

streamedDecode::streamedDecode(const namedFile& file, bool partial, bool withFrames)
    : file(file), thread([this, partial, withFrames] { decode(partial, withFrames); }) {}

void streamedDecode::decode(bool partial, bool withFrames) {
    // Tiles of any picture reach the card; the decoder's own limit on the
    // sides and the memory budget stand.
    ofImageDecoder decoder;  // a decoder process of this thread's own
    decoder.setAcceptPartial(partial);
    auto rowsDone = [&](const ofPixelRows& rows, int, int endRow) {
        std::lock_guard<std::mutex> hold(lock);
        if (!holder) holder = decoder.rowsMemory();
        if (!holder) return;  // mapped for nobody but the decode: not read before it ends
        rowsSoFar = rows;
        rowsReady = endRow;
        changed.notify_all();
    };
    ofDecodedPicture out;
    ofAnimationPtr animation;
    ofPictureResult result = decoder.decode(file.path, std::numeric_limits<int>::max(), ofMaxDecodedBytes, out, {},
                                            rowsDone, withFrames ? &animation : nullptr);
    // A file that ended early: the rest transparent, in a copy.
    std::vector<unsigned char> copy;
    ofPixelRows copyRows;
    if (result && out.rowsFromFile() < out.rows().height &&
        !ofOpaqueAbove(out.rows(), out.rowsFromFile(), copy, copyRows))
        result = {ofRefusalKind::outOfMemory, "there is not enough memory for its pixels"};
    std::lock_guard<std::mutex> hold(lock);
    decoded = result;
    if (result) {
        picture = std::move(out);
        frames = std::move(animation);
        withAlpha = std::move(copy);
        partRows = copyRows;
        rowsSoFar = rows();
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
    if (decoded && !withAlpha.empty() && !said) {
        said = true;
        ofReport(ofReportKind::problem, OF_LOG_ERROR,
                 "quorvane-render: " +
                     ofShownName(file.shown + ": " +
                                 ofPartialReason("drawn", picture.rowsFromFile(), picture.rows().height) +
                                 ", the rest transparent"));
    }
    return decoded;
}

bool streamedDecode::size(int& width, int& height) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return finished || rowsSoFar.top; });
    if (finished && (!decoded || frames)) return false;
    width = rowsSoFar.width;
    height = rowsSoFar.height;
    return true;
}

bool streamedDecode::read(int endRow, ofPixelRows& rows) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] {
        if (finished) return true;
        // The picture's last row, and any band from wholeBy on, only once
        // the whole picture has loaded.
        if (!rowsSoFar.top || endRow >= wholeBy) return false;
        const int wanted = std::min(endRow, rowsSoFar.height);
        return wanted < rowsSoFar.height && rowsReady >= wanted;
    });
    if (finished && (!decoded || frames)) return false;
    rows = rowsSoFar;
    return rows.top != nullptr;
}
