// malloc, calloc, realloc and free of the decoder process: a block of
// `sharedFrom` bytes or more is a memfd mapped in full; anything else goes to
// the C library. FreeImage keeps a bitmap's header and pixels in one block,
// so a big picture's pixels always lie in a memfd that can be sealed and
// handed over once the bitmap is freed.
//
// The process has one thread; a lock keeps it correct should a library
// start one. A build with AddressSanitizer keeps the sanitizer's allocator,
// and the decoder copies the pixels instead.
#include "decoderAllocations.h"

#if defined(__SANITIZE_ADDRESS__)

bool decoderSharedBlock(const void*, int&, size_t&) { return false; }

#else

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

constexpr size_t sharedFrom = size_t(4) << 20;
constexpr int maxShared = 64;  // a decode holds a few: the bitmap, its converted copy, a decoder's buffers

struct sharedBlock {
    void* base = nullptr;
    size_t size = 0;
    int fd = -1;
};

sharedBlock blocks[maxShared];
std::mutex blocksLock;

sharedBlock* blockAt(const void* address) {
    for (sharedBlock& block : blocks) {
        const char* base = static_cast<const char*>(block.base);
        if (base && address >= base && address < base + block.size) return &block;
    }
    return nullptr;
}

// A zeroed block of `size` in a memfd of its own; null when none is free or
// the memory is not there (then the C library's allocator is asked).
void* allocateShared(size_t size) {
    std::lock_guard<std::mutex> hold(blocksLock);
    sharedBlock* free = nullptr;
    for (sharedBlock& block : blocks)
        if (!block.base) {
            free = &block;
            break;
        }
    if (!free) return nullptr;
    const int fd = memfd_create("quorvane-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    // Mapped with every page at once: one call instead of a fault a page.
    void* base = ftruncate(fd, off_t(size)) == 0 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0)
                                                 : MAP_FAILED;
    if (base == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    *free = {base, size, fd};
    return base;
}

// Frees `block` when it is a shared one.
bool freeShared(void* address) {
    std::lock_guard<std::mutex> hold(blocksLock);
    sharedBlock* block = blockAt(address);
    if (!block || block->base != address) return false;
    munmap(block->base, block->size);
    close(block->fd);
    *block = sharedBlock();
    return true;
}

size_t sharedSize(void* address) {
    std::lock_guard<std::mutex> hold(blocksLock);
    const sharedBlock* block = blockAt(address);
    return block && block->base == address ? block->size : 0;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    if (size >= sharedFrom)
        if (void* block = allocateShared(size)) return block;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (size != 0 && count > size_t(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    if (count * size >= sharedFrom)
        if (void* block = allocateShared(count * size)) return block;  // a fresh memfd reads as zeros
    return __libc_calloc(count, size);
}

void free(void* block) {
    if (block && !freeShared(block)) __libc_free(block);
}

void* realloc(void* block, size_t size) {
    const size_t shared = block ? sharedSize(block) : 0;
    if (shared == 0 && size < sharedFrom) return __libc_realloc(block, size);
    if (shared >= size) return block;
    void* moved = malloc(size);
    if (!moved || !block) return moved;
    const size_t kept = shared > 0 ? shared : malloc_usable_size(block);
    std::memcpy(moved, block, kept < size ? kept : size);
    free(block);
    return moved;
}

}  // extern "C"

bool decoderSharedBlock(const void* address, int& fd, size_t& offset) {
    std::lock_guard<std::mutex> hold(blocksLock);
    const sharedBlock* block = blockAt(address);
    if (!block) return false;
    fd = fcntl(block->fd, F_DUPFD_CLOEXEC, 0);
    offset = size_t(static_cast<const char*>(address) - static_cast<const char*>(block->base));
    return fd >= 0;
}

#endif
