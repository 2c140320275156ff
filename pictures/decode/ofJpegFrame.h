// The markers of a baseline JPEG read up to its scan, for our own decode at
// an eighth: the frame (size, components, their sampling), the tables the
// scan uses, the restart interval and where the entropy-coded data begins.
// Only the kind of file that decode takes is accepted: sequential Huffman,
// 8 bits, one grey component or three of YCbCr, one scan holding them all;
// anything else is left to libjpeg.
//
// Every length is checked against the file: a damaged or hostile file is
// refused, never read outside its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ofJpegHuffman.h"

struct ofJpegComponent {
    int id = 0;
    int h = 1, v = 1;      ///< sampling factors, 1 or 2
    int quantTable = 0;    ///< 0 to 3
    int dcTable = 0, acTable = 0;
};

struct ofJpegFrame {
    int width = 0, height = 0;
    int componentCount = 0;  ///< 1 or 3, in the scan's order (which is the frame's)
    ofJpegComponent components[3];
    int maxH = 1, maxV = 1;
    int restartInterval = 0;  ///< MCUs between restart markers; 0 for none
    uint16_t dcQuant[4] = {};  ///< each quantisation table's first (DC) entry
    uint16_t quant[4][64] = {};  ///< and all its steps, in zigzag order
    ofHuffmanTable dcTables[4], acTables[4];
    size_t scanStart = 0;  ///< the first byte of the entropy-coded data

    /// The scan's MCUs across and down (a grey scan's MCU is one block).
    int mcusAcross() const;
    int mcusDown() const;
    /// Blocks in one MCU, and which component each one is of.
    int blocksPerMcu() const;
    int componentOfBlock(int block) const;
};

/// Reads the markers of `file` up to its first scan. False for a file the
/// eighth-size decode does not take or that is damaged. `iccProfile`, when
/// given, receives the colour profile of the APP2 "ICC_PROFILE" markers in
/// their sequence order; empty when there is none or its pieces do not add
/// up (missing, repeated, or counted differently).
bool ofReadJpegFrame(const unsigned char* file, size_t size, ofJpegFrame& frame,
                     std::vector<unsigned char>* iccProfile);
