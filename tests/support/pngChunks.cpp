// PNG chunks byte by byte (see pngChunks.h).
#include "pngChunks.h"

#include <zlib.h>

// The loop starts at the highest byte asked for: 13 in four bytes becomes 00 00 00 0D.
void putBigEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

uint32_t crc32Of(const std::string& bytes) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

void putChunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, so an empty chunk still takes 12 bytes.
    putBigEndian(png, uint32_t(data.size()), 4);
    const std::string body = std::string(type) + data;
    png += body;
    putBigEndian(png, crc32Of(body), 4);
}
