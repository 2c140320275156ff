// Shared memory for decoded pictures, kept from one picture to the next.
//
// A decoder writing into fresh shared memory faults in every page of it
// (for a 24-megapixel picture, tens of milliseconds of the decode); memory
// that held an earlier picture is already there. So a picture's memory goes
// back to a small pool once nobody reads it, is wiped there (on a thread of
// its own, off the load: the next decoder sees no earlier picture, and rows
// it never wrote read as zeros), and is handed to the next picture that
// fits in it. Blocks are made at the size of the largest recent picture and
// let go when recent pictures are far smaller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

/// One block: a memory file sealed against growing and shrinking, and this
/// process's mapping of it. Held by a shared pointer: the pixels stay mapped
/// while anyone still reads them, whatever became of the load.
struct ofPictureMemory {
    int fd = -1;
    unsigned char* mapping = nullptr;
    uint64_t bytes = 0;
    /// Some of its pages were let go (ofReleasePictureBytes): it is freed,
    /// not kept, once nobody holds it.
    bool released = false;
};

/// A zeroed block of at least `bytes` (its descriptor to hand to the
/// decoder); null when no memory can be had. Safe from any thread.
std::shared_ptr<ofPictureMemory> ofTakePictureMemory(uint64_t bytes);

/// Lets the whole pages within bytes [from, to) of `block` go, for pixels
/// that are read no more while the rest still is (a picture's rows once on
/// the card): they read as zeros afterwards, and the block is freed, not
/// kept for another picture, once its last holder lets go. Call it only
/// while holding the block.
void ofReleasePictureBytes(ofPictureMemory& block, uint64_t from, uint64_t to);

/// The bytes the pool keeps wiped and ready (for tests and benchmarks).
uint64_t ofPooledPictureBytes();
/// The blocks alive, in use, being wiped or ready: each holds one
/// descriptor (for tests that count them).
int ofPictureMemoryBlocks();
