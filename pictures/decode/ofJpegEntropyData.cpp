// Runs between 0xFF bytes are copied whole: in a photo's scan they average
// a few hundred bytes, so the copy goes at the speed of memchr and memcpy.
#include "ofJpegEntropyData.h"

#include <cstring>

#include "ofJpegHuffman.h"

bool ofGatherEntropyData(const unsigned char* file, size_t size, size_t scanStart, bool restarts,
                         ofJpegEntropyData& out) {
    out = ofJpegEntropyData();
    if (scanStart > size) return false;
    out.bytes.resize(size - scanStart + ofHuffmanReadSlack);
    uint8_t* to = out.bytes.data();
    size_t length = 0, at = scanStart;
    int restartCount = 0;
    out.intervalStarts.push_back(0);
    for (;;) {
        const void* mark = std::memchr(file + at, 0xFF, size - at);
        const size_t run = mark ? size_t(static_cast<const unsigned char*>(mark) - (file + at)) : size - at;
        std::memcpy(to + length, file + at, run);
        length += run;
        at += run;
        if (!mark) return false;  // the file ends inside the scan
        size_t next = at + 1;
        while (next < size && file[next] == 0xFF) ++next;  // fill bytes
        if (next >= size) return false;
        const int code = file[next];
        at = next + 1;
        if (code == 0) {
            to[length++] = 0xFF;
        } else if (code >= 0xD0 && code <= 0xD7) {
            if (!restarts || code - 0xD0 != restartCount % 8) return false;
            ++restartCount;
            out.intervalStarts.push_back(length);
        } else {
            if (code != 0xD9) return false;  // anything but the end of image
            break;
        }
    }
    out.length = length;
    std::memset(to + length, 0, out.bytes.size() - length);
    return true;
}
