// The DC difference of every block of a baseline scan, read by several
// threads at once.
//
// With restart markers the intervals are independent: each thread takes a
// share of them. Without, the scan is cut into pieces and each thread
// decodes its piece from a guess: that a block of the MCU's first
// component begins at the piece's first bit. A Huffman code
// resynchronises itself, so a decode from a wrong guess soon falls into
// step with the true one, and from a block that begins at the same bit as
// the true decode's, at the same place in the MCU, the two are the same
// (a decode depends on nothing else). Each piece therefore notes where its
// first few thousand blocks began; once every piece is decoded, the decode
// of each goes on past its end until it meets a block start of the next
// piece's, and the pieces are joined there, from the first piece (which
// starts at the true start) on. Where no meeting is found the decode goes
// on alone, slower but right. A piece that had to give up a guess (a code
// no table holds) after the point it was joined at means the data itself
// is broken: the scan is refused.
#pragma once
#include <cstdint>
#include <vector>

#include "ofJpegEntropyData.h"
#include "ofJpegFrame.h"
#include "ofJpegHalves.h"

/// The DC differences of the scan's blocks in its order (MCU after MCU, the
/// blocks of each as the frame lays them out), with the sums that tell
/// the halves of a chroma block sampled at half the luma's rate apart. `threads`: how many threads
/// decode (1: this one alone). `pieceBits`: without restart markers, the
/// length of the pieces the scan is cut into (0: one piece a thread, none
/// too short to be worth it); small pieces make many joins, for tests.
/// False when the scan does not hold exactly the frame's blocks soundly.
bool ofDecodeDcDifferences(const ofJpegFrame& frame, const ofJpegEntropyData& data, int threads, uint64_t pieceBits,
                           std::vector<ofBlockValues>& differences);
