// A scan's entropy-coded data as the Huffman decode reads it: the stuffed
// zero after each 0xFF data byte taken out, the restart markers taken out
// and where each restart interval begins noted, ended at the first marker
// that is not a restart. Copied once, so that a decode can address any bit
// of the scan by its position alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ofJpegEntropyData {
    /// The data, followed by ofHuffmanReadSlack zero bytes a block decode
    /// may read past its end.
    std::vector<uint8_t> bytes;
    size_t length = 0;  ///< bytes of data, the slack not counted
    /// Where each restart interval begins (the first at 0), in `bytes`.
    std::vector<size_t> intervalStarts;
};

/// Gathers the data of the scan that starts at `scanStart` in `file`.
/// `restarts`: whether the scan has a restart interval; its markers must
/// then count RST0 to RST7 round in turn. False when they do not, when
/// restart markers come in a scan that has none, or when the scan does not
/// end with the end of image (the file ends, another scan or a DNL
/// follows).
bool ofGatherEntropyData(const unsigned char* file, size_t size, size_t scanStart, bool restarts,
                         ofJpegEntropyData& out);
