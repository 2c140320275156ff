// PNG files put together byte by byte, for the forms no common tool writes
// (grey and alpha, a stream far larger than its file): big-endian fields,
// the CRC-32 a chunk ends with, and whole chunks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

/// Appends the low `bytes` bytes of `value` to `out`, most significant first.
void putBigEndian(std::string& out, uint32_t value, int bytes);

/// The CRC-32 (ISO 3309, as in PNG and zlib) of `bytes`.
uint32_t crc32Of(const std::string& bytes);

/// Appends a chunk to `png`: the length of `data`, the four-letter `type`,
/// `data`, and the CRC of type and data.
void putChunk(std::string& png, const char* type, const std::string& data);
