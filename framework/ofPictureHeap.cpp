#include "ofPictureHeap.h"

#include <malloc.h>

#include <cstddef>
#include <limits>

#include "ofTexture.h"

namespace {

bool keeping = false;

}  // namespace

void ofKeepFreedPictureMemory() {
    if (keeping) return;
    keeping = true;
    // Blocks as large as a texture would each be mapped anew and unmapped
    // when freed. From the heap, trimmed by ofGiveBackFreedPictureMemory
    // alone, a freed texture's pages stay for the next one.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

void ofGiveBackFreedPictureMemory() {
    if (!keeping) return;
    // Each picture shown, one replaced picture until its successor is on
    // the screen and two spares: up to three times what is shown is freed
    // and taken again while pictures come, and stays. All goes when more
    // is free (big pictures replaced by small ones, say): the heap gives
    // back all it holds free or none, and pages given back cost their
    // faults again when a texture next lies on them.
    const size_t kept = 3 * ofTexture::bytesInUse() + (size_t(16) << 20);
    if (mallinfo2().fordblks > kept) malloc_trim(0);
}
