// The picture file read through our own handle.
#include "ofTrackedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Serves FreeImage's IO callbacks from an open file or from a buffer in memory, the handle being
// the object itself. Each callback looks at inMemory when called, so replaceWith redirects later
// reads without a new handle. Reads that fall short set flags that last until rewind, including
// those made through readAt.
ofTrackedFile* self(fi_handle handle) { return static_cast<ofTrackedFile*>(handle); }

}  // namespace

ofTrackedFile::ofTrackedFile(int fd) {
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        file = fdopen(fd, "rb");
        fileSize = long(info.st_size);
    }
    // Covers a failed fstat, a file that is not regular and a failed fdopen; otherwise fclose in
    // the destructor closes the descriptor.
    if (!file) ::close(fd);
}

ofTrackedFile::~ofTrackedFile() {
    if (file) std::fclose(file);
}

bool ofTrackedFile::rewind() {
    readShort = readNothing = false;
    return seek(this, 0, SEEK_SET) == 0;
}

bool ofTrackedFile::readAt(long offset, void* buffer, size_t count) {
    return seek(this, offset, SEEK_SET) == 0 && read(buffer, 1, unsigned(count), this) == count;
}

void ofTrackedFile::replaceWith(std::vector<unsigned char> bytes) {
    memory = std::move(bytes);
    inMemory = true;
    position = 0;
}

unsigned ofTrackedFile::read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    ofTrackedFile* tracked = self(handle);
    const size_t wanted = size_t(size) * count;
    size_t got = 0;
    if (tracked->inMemory) {
        // A seek may leave the position past the end; the test keeps the subtraction from
        // wrapping.
        const size_t left = tracked->position < tracked->memory.size() ? tracked->memory.size() - tracked->position : 0;
        got = std::min(wanted, left);
        if (got > 0) std::memcpy(buffer, tracked->memory.data() + tracked->position, got);
        tracked->position += got;
    } else {
        got = std::fread(buffer, 1, wanted, tracked->file);
    }
    if (got < wanted) {
        tracked->readShort = true;
        if (got == 0) tracked->readNothing = true;
    }
    // Whole items, as fread counts them: 10 bytes left for three items of 4 return 2, yet the
    // position moves by 10.
    return size > 0 ? unsigned(got / size) : 0;
}

int ofTrackedFile::seek(fi_handle handle, long offset, int origin) {
    ofTrackedFile* tracked = self(handle);
    if (!tracked->inMemory) return std::fseek(tracked->file, offset, origin);
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? long(tracked->position) : long(tracked->memory.size());
    // Refuses a target before the start and leaves the position alone: from 10, an offset of -11
    // fails and -10 reaches 0.
    if (offset < -base) return -1;
    tracked->position = size_t(base + offset);
    return 0;
}

long ofTrackedFile::tell(fi_handle handle) {
    ofTrackedFile* tracked = self(handle);
    return tracked->inMemory ? long(tracked->position) : std::ftell(tracked->file);
}
