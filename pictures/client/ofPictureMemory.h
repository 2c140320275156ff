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
};

/// A zeroed block of at least `bytes` (its descriptor to hand to the
/// decoder); null when no memory can be had. Safe from any thread.
std::shared_ptr<ofPictureMemory> ofTakePictureMemory(uint64_t bytes);

/// The bytes the pool keeps wiped and ready (for tests and benchmarks).
uint64_t ofPooledPictureBytes();
/// The blocks alive, in use, being wiped or ready: each holds one
/// descriptor (for tests that count them).
int ofPictureMemoryBlocks();
