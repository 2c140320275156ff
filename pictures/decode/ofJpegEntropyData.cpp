// The scan is cut into shares at bytes that follow no 0xFF, so that no
// marker or stuffed byte is cut in two; each share is read twice, once to
// count what it keeps and find its markers, once to copy. Runs between
// 0xFF bytes are copied whole: in a photo's scan they average a few hundred
// bytes, so both readings go at the speed of memchr and memcpy.
#include "ofJpegEntropyData.h"

#include <algorithm>
#include <cstring>

#include "ofJpegHuffman.h"
#include "ofTaskThreads.h"

namespace {

// A share of the scan smaller than this is not worth a thread.
constexpr size_t shortestShare = 512 * 1024;

struct share {
    size_t begin = 0, end = 0;  ///< in the file
    size_t kept = 0;            ///< bytes of data it holds
    // Its restart markers: their numbers and where, in its data, the
    // interval after each begins.
    std::vector<int> restartNumbers;
    std::vector<size_t> restartsAt;
    int endCode = -1;     ///< the marker that ends the scan in it, -1 for none
    size_t endsAt = 0;    ///< and where that marker's 0xFF is in the file
};

// Walks the share, calling `run(from, bytes)` for each stretch of data it
// keeps, in order; notes its markers. A marker that begins in the share is
// read whole even where it reaches past the share's end.
template <typename runCall>
void walk(const unsigned char* file, size_t size, share& s, runCall run) {
    size_t at = s.begin;
    s.kept = 0;
    s.restartNumbers.clear();
    s.restartsAt.clear();
    while (at < s.end) {
        const void* mark = std::memchr(file + at, 0xFF, s.end - at);
        const size_t stretch = mark ? size_t(static_cast<const unsigned char*>(mark) - (file + at)) : s.end - at;
        run(at, stretch, s.kept);
        s.kept += stretch;
        at += stretch;
        if (!mark) return;
        size_t next = at + 1;
        while (next < size && file[next] == 0xFF) ++next;  // fill bytes
        if (next >= size) {
            s.endCode = 0x100;  // the file ends inside the scan
            s.endsAt = at;
            return;
        }
        const int code = file[next];
        if (code == 0) {
            run(at, 1, s.kept);
            ++s.kept;
        } else if (code >= 0xD0 && code <= 0xD7) {
            s.restartNumbers.push_back(code - 0xD0);
            s.restartsAt.push_back(s.kept);
        } else {
            s.endCode = code;
            s.endsAt = at;
            return;
        }
        at = next + 1;
    }
}

std::vector<share> shares(const unsigned char* file, size_t size, size_t scanStart, int threads) {
    const size_t bytes = size - scanStart;
    const size_t count = std::max<size_t>(1, std::min<size_t>(size_t(std::max(threads, 1)), bytes / shortestShare));
    std::vector<share> out;
    size_t begin = scanStart;
    for (size_t i = 1; i <= count && begin < size; ++i) {
        size_t end = i == count ? size : scanStart + bytes / count * i;
        while (end < size && end > begin && file[end - 1] == 0xFF) ++end;
        end = std::max(end, begin);
        share s;
        s.begin = begin;
        s.end = end;
        out.push_back(s);
        begin = end;
    }
    return out;
}

}  // namespace

bool ofGatherEntropyData(const unsigned char* file, size_t size, size_t scanStart, bool restarts, int threads,
                         ofJpegEntropyData& out) {
    out = ofJpegEntropyData();
    if (!file || scanStart >= size) return false;
    std::vector<share> parts = shares(file, size, scanStart, threads);
    auto count = [](size_t, size_t, size_t) {};
    if (!ofRunTasks(int(parts.size()), threads, [&](int i) { walk(file, size, parts[size_t(i)], count); }))
        return false;
    // The scan ends in the first share that holds a marker other than a
    // restart; the file must go on to that marker, and it must be the end
    // of image.
    size_t used = 0, length = 0;
    while (used < parts.size() && parts[used].endCode < 0) ++used;
    if (used == parts.size() || parts[used].endCode != 0xD9) return false;
    parts.resize(used + 1);
    out.intervalStarts.push_back(0);
    std::vector<size_t> offsets;
    for (const share& s : parts) {
        offsets.push_back(length);
        for (size_t r = 0; r < s.restartNumbers.size(); ++r) {
            if (!restarts || s.restartNumbers[r] != int((out.intervalStarts.size() - 1) % 8)) return false;
            out.intervalStarts.push_back(length + s.restartsAt[r]);
        }
        length += s.kept;
    }
    out.bytes.reset(new uint8_t[length + ofHuffmanReadSlack]);
    uint8_t* to = out.bytes.get();
    const bool copied = ofRunTasks(int(parts.size()), threads, [&](int i) {
        uint8_t* into = to + offsets[size_t(i)];
        walk(file, size, parts[size_t(i)],
             [into, file](size_t from, size_t bytes, size_t kept) { std::memcpy(into + kept, file + from, bytes); });
    });
    if (!copied) return false;
    std::memset(to + length, 0, ofHuffmanReadSlack);
    out.length = length;
    return true;
}
