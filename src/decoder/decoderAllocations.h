// The decoder process's large allocations, each in a memfd of its own, so
// that a decoded picture is handed to the program where the decoder put it,
// without a copy. Small ones stay with the C library's allocator.
#pragma once
#include <cstddef>

/// Where the block holding `address` lies: a duplicate of its memfd
/// (close-on-exec, the caller closes it) and the offset of `address` in it.
/// False when `address` is not in one (a small block, or a build whose
/// allocator is a sanitizer's).
bool decoderSharedBlock(const void* address, int& fd, size_t& offset);
