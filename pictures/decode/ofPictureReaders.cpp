// The list of our own readers, and reading a file's bytes through the
// decoder's handle.
#include "ofPictureReaders.h"

#include <cstdio>
#include <limits>

bool ofReaderInput::readAt(uint64_t offset, void* buffer, size_t count) const {
    if (!io || offset > size || count > size - offset) return false;
    if (offset > uint64_t(std::numeric_limits<long>::max()) || count > std::numeric_limits<unsigned>::max()) return false;
    if (count == 0) return true;
    if (io->seek_proc(handle, long(offset), SEEK_SET) != 0) return false;
    return io->read_proc(buffer, 1, unsigned(count), handle) == count;
}

const ofPictureReader* ofPictureReaderFor(FREE_IMAGE_FORMAT format, const ofReaderInput& source) {
    static const ofPictureReader* const readers[] = {&ofBmpInfoReader, &ofGifReader, &ofTgaGreyAlphaReader, &ofTgaColourMapReader,
                                                      &ofWebpReader, &ofTiffFloatReader};
    for (const ofPictureReader* reader : readers)
        if (reader->format == format && reader->takes(source)) return reader;
    return nullptr;
}
