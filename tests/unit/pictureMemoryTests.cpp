// The pool of picture memory: a block given back is wiped and handed to the
// next picture that fits in it (the same pages, all zeros: no decoder sees
// an earlier picture), and a block far larger than recent pictures is let go.
// Pages let go while a picture is still read read as zeros, and their block
// is not kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ofPictureMemory.h"

namespace {

// Waits for the wipe beside the load to put `bytes` or more back.
bool pooledAtLeast(uint64_t bytes) {
    for (int i = 0; i < 500 && ofPooledPictureBytes() < bytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ofPooledPictureBytes() >= bytes;
}

}  // namespace

TEST(PictureMemory, AGivenBackBlockIsWipedAndServesTheNextPictureThatFits) {
    constexpr uint64_t big = uint64_t(3) << 20;
    std::shared_ptr<ofPictureMemory> first = ofTakePictureMemory(big);
    ASSERT_TRUE(first);
    ASSERT_GE(first->bytes, big);
    for (uint64_t i = 0; i < first->bytes; ++i) first->mapping[i] = 0xAB;
    const unsigned char* pages = first->mapping;
    std::shared_ptr<ofPictureMemory> reader = first;  // a reader still holds it
    first.reset();
    EXPECT_EQ(reader->mapping[big - 1], 0xAB) << "wiped while still read";
    reader.reset();
    ASSERT_TRUE(pooledAtLeast(big));

    std::shared_ptr<ofPictureMemory> next = ofTakePictureMemory(big / 2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->mapping, pages) << "not the same memory";
    uint64_t dirty = 0;
    for (uint64_t i = 0; i < next->bytes; ++i) dirty += next->mapping[i] != 0;
    EXPECT_EQ(dirty, 0u);
}

TEST(PictureMemory, ABlockFarLargerThanRecentPicturesIsLetGo) {
    std::shared_ptr<ofPictureMemory> large = ofTakePictureMemory(uint64_t(8) << 20);
    ASSERT_TRUE(large);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(ofTakePictureMemory(uint64_t(1) << 20));  // recent: small ones
    const int blocks = ofPictureMemoryBlocks();
    large.reset();
    for (int i = 0; i < 500 && ofPictureMemoryBlocks() >= blocks; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LT(ofPictureMemoryBlocks(), blocks);
    EXPECT_LT(ofPooledPictureBytes(), uint64_t(8) << 20);
}

// Whole pages within the range go (zeros after), the part pages at its ends
// keep their bytes, and the block is freed, not kept for another picture,
// when its holder lets go: a wipe would fill its holes in again.
TEST(PictureMemory, PagesLetGoReadAsZerosAndTheirBlockIsNotKept) {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    std::shared_ptr<ofPictureMemory> block = ofTakePictureMemory(8 * page);
    ASSERT_TRUE(block);
    for (uint64_t i = 0; i < block->bytes; ++i) block->mapping[i] = 0xCD;
    ofReleasePictureBytes(*block, page + 10, 5 * page + 20);
    uint64_t wrong = 0;
    for (uint64_t i = 0; i < block->bytes; ++i) wrong += block->mapping[i] != (i >= 2 * page && i < 5 * page ? 0 : 0xCD);
    EXPECT_EQ(wrong, 0u);
    const int blocks = ofPictureMemoryBlocks();
    const uint64_t pooled = ofPooledPictureBytes();
    block.reset();
    EXPECT_EQ(ofPictureMemoryBlocks(), blocks - 1);
    EXPECT_EQ(ofPooledPictureBytes(), pooled);
}
