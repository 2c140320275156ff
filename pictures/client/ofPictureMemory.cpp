// The pool of picture memory: blocks taken, given back, wiped, let go.
#include "ofPictureMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "ofDecoderProtocol.h"

namespace {

// Blocks kept ready: enough for the renderer's decodes in flight.
constexpr size_t blocksKept = 3;
// Requests remembered for the size of new blocks and the letting go of old.
constexpr size_t recentCount = 8;

std::atomic<int> blocksAlive{0};

void freeBlock(ofPictureMemory* block) {
    if (block->mapping) munmap(block->mapping, size_t(block->bytes));
    if (block->fd >= 0) close(block->fd);
    delete block;
    --blocksAlive;
}

class pool {
public:
    std::shared_ptr<ofPictureMemory> take(uint64_t bytes) {
        ofPictureMemory* block = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock);
            recent.push_back(bytes);
            if (recent.size() > recentCount) recent.pop_front();
            // The smallest ready block the picture fits in.
            auto best = ready.end();
            for (auto it = ready.begin(); it != ready.end(); ++it)
                if ((*it)->bytes >= bytes && (best == ready.end() || (*it)->bytes < (*best)->bytes)) best = it;
            if (best != ready.end()) {
                block = *best;
                ready.erase(best);
            }
        }
        if (!block) block = make(std::max(bytes, largestRecent()));
        if (!block) block = make(bytes);
        if (!block) return nullptr;
        return std::shared_ptr<ofPictureMemory>(block, [this](ofPictureMemory* b) { giveBack(b); });
    }

    uint64_t pooledBytes() {
        std::lock_guard<std::mutex> hold(lock);
        uint64_t sum = 0;
        for (const ofPictureMemory* b : ready) sum += b->bytes;
        return sum;
    }

private:
    uint64_t largestRecent() {
        std::lock_guard<std::mutex> hold(lock);
        return recent.empty() ? 0 : *std::max_element(recent.begin(), recent.end());
    }

    static ofPictureMemory* make(uint64_t bytes) {
        if (bytes == 0) return nullptr;
        const int fd = memfd_create("quorvane-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) return nullptr;
        auto* block = new ofPictureMemory;
        ++blocksAlive;
        block->fd = fd;
        block->bytes = bytes;
        if (ftruncate(fd, off_t(bytes)) != 0 || fcntl(fd, F_ADD_SEALS, ofDecoderProtocol::requiredSeals) != 0) {
            freeBlock(block);
            return nullptr;
        }
        void* mapping = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapping == MAP_FAILED) {
            freeBlock(block);
            return nullptr;
        }
        block->mapping = static_cast<unsigned char*>(mapping);
        return block;
    }

    // Wiped whole (a decoder taken over may have written anywhere in it),
    // then kept or let go: wiping a big picture's memory takes milliseconds,
    // so it is done beside the load.
    void giveBack(ofPictureMemory* block) {
        // Holes in it would be filled in again by the wipe.
        if (block->released) {
            freeBlock(block);
            return;
        }
        auto wipe = [this, block] {
            std::memset(block->mapping, 0, size_t(block->bytes));
            keep(block);
        };
        try {
            std::thread(wipe).detach();
        } catch (const std::system_error&) {
            wipe();
        }
    }

    void keep(ofPictureMemory* block) {
        std::vector<ofPictureMemory*> dropped;
        {
            std::lock_guard<std::mutex> hold(lock);
            const uint64_t largest = recent.empty() ? 0 : *std::max_element(recent.begin(), recent.end());
            ready.push_back(block);
            // Blocks far larger than any recent picture go, then the
            // smallest, down to the few kept.
            for (auto it = ready.begin(); it != ready.end();) {
                if ((*it)->bytes > 2 * largest) {
                    dropped.push_back(*it);
                    it = ready.erase(it);
                } else {
                    ++it;
                }
            }
            std::sort(ready.begin(), ready.end(),
                      [](const ofPictureMemory* a, const ofPictureMemory* b) { return a->bytes > b->bytes; });
            while (ready.size() > blocksKept) {
                dropped.push_back(ready.back());
                ready.pop_back();
            }
        }
        for (ofPictureMemory* b : dropped) freeBlock(b);
    }

    std::mutex lock;
    std::vector<ofPictureMemory*> ready;  ///< wiped, not in use
    std::deque<uint64_t> recent;
};

// Lives as long as the process: a picture may be let go while the program
// ends.
pool& thePool() {
    static pool* p = new pool;
    return *p;
}

}  // namespace

std::shared_ptr<ofPictureMemory> ofTakePictureMemory(uint64_t bytes) { return thePool().take(bytes); }

void ofReleasePictureBytes(ofPictureMemory& block, uint64_t from, uint64_t to) {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    from = (from + page - 1) / page * page;
    to = std::min(to, block.bytes) / page * page;
    if (to <= from) return;
    // The memory file lets the pages go, in this process and in the
    // decoder's alike.
    if (fallocate(block.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(from), off_t(to - from)) == 0)
        block.released = true;
}

uint64_t ofPooledPictureBytes() { return thePool().pooledBytes(); }

int ofPictureMemoryBlocks() { return blocksAlive.load(); }
