// PNG chunks byte by byte (see pngChunks.h).
#include "pngChunks.h"

void putBigEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

uint32_t crc32Of(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        c ^= byte;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void putChunk(std::string& png, const char* type, const std::string& data) {
    putBigEndian(png, uint32_t(data.size()), 4);
    const std::string body = std::string(type) + data;
    png += body;
    putBigEndian(png, crc32Of(body), 4);
}
