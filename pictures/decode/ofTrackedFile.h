// A picture file as the decoders read it: through FreeImage's IO callbacks,
// with a record of reads that came back short.
//
// Several FreeImage readers (BMP, TGA, PNM, some TIFF layouts) return a
// picture from a truncated file, the missing part left blank; libjpeg fills
// it with grey. Reading through our own handle shows when a reader ran out
// of file. The content can be swapped for bytes prepared in memory (a
// run-length TGA expanded).
#pragma once
#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ofPictureReaders.h"

class ofTrackedFile {
public:
    /// Takes `fd` over (closed with this); only a regular file is read.
    explicit ofTrackedFile(int fd);
    ~ofTrackedFile();
    ofTrackedFile(const ofTrackedFile&) = delete;
    ofTrackedFile& operator=(const ofTrackedFile&) = delete;

    bool isOpen() const { return file != nullptr; }
    long size() const { return inMemory ? long(memory.size()) : fileSize; }
    fi_handle handle() { return this; }
    FreeImageIO* io() { return &callbacks; }
    /// The file's bytes as our own readers read them.
    ofReaderInput source() { return {io(), handle(), uint64_t(size())}; }

    /// Back to the start, with the record cleared.
    bool rewind();

    /// Exactly `count` bytes from `offset`.
    bool readAt(long offset, void* buffer, size_t count);

    /// Bytes of content held in memory (a file prepared by us).
    uint64_t heldBytes() const { return inMemory ? memory.capacity() : 0; }

    /// From now on the content is `bytes`, not the file's.
    void replaceWith(std::vector<unsigned char> bytes);

    bool readShort = false;    ///< a read got fewer bytes than asked for
    bool readNothing = false;  ///< a read found the end of the file

private:
    static unsigned read(void* buffer, unsigned size, unsigned count, fi_handle handle);
    static unsigned write(void*, unsigned, unsigned, fi_handle) { return 0; }
    static int seek(fi_handle handle, long offset, int origin);
    static long tell(fi_handle handle);

    FILE* file = nullptr;
    long fileSize = 0;
    bool inMemory = false;
    std::vector<unsigned char> memory;
    size_t position = 0;
    FreeImageIO callbacks{read, write, seek, tell};
};
