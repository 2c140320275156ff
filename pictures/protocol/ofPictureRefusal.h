// Why a picture was not loaded, in words a user reads: the decoder process
// sends its reason with a refusal, the programs add their own (a file that
// cannot be opened, a decoder that cannot be started or broke down), and
// the renderer prints it, the viewer keeps it for its window (ofImage).
//
// The kinds, each a phrase of its own: not a picture of a format the viewer
// reads (with what the first bytes look like, when they are recognisable);
// damaged (where the file ends, what the library said); too large for
// memory (its size, the bytes it needs, the limit); too large for the
// graphics card (its size, the limit a side); the decoder could not be
// started or broke down. Sizes are written "W x H", in ASCII throughout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

/// "not a picture the viewer reads (PNG, JPEG, ...)", with what the file's
/// first bytes look like when they tell ("it looks like a PDF document").
std::string ofNotAPictureReason(const unsigned char* start, size_t count);

/// What the first bytes of a file look like ("a PDF document", "a HEIC
/// picture", ...); "" when nothing is recognised.
std::string ofWhatFileLooksLike(const unsigned char* start, size_t count);

/// "damaged: " and what is wrong.
std::string ofDamagedReason(const std::string& what);

/// "not supported: " and what the picture is: a picture of a format the
/// viewer reads, sound as far as can be told, in a form its decoders do not
/// take (a TIFF of complex samples).
std::string ofNotSupportedReason(const std::string& what);

/// "too large for memory: W x H pixels need N MB at once, the limit is M MB".
std::string ofTooLargeForMemoryReason(uint64_t width, uint64_t height, uint64_t bytes, uint64_t limit);

/// "too large for the graphics card: W x H pixels, wider or taller than its
/// limit of N a side".
std::string ofTooLargeForCardReason(uint64_t width, uint64_t height, uint64_t limit);
/// Whether `reason` is one of ofTooLargeForCardReason's.
bool ofIsTooLargeForCardReason(const std::string& reason);

/// The reason in `text` (at most `count` bytes, up to a NUL) as it may be
/// shown: printable ASCII only, anything else a '?', at most 200 characters.
/// It comes from the decoder process, which may have been taken over.
std::string ofPrintableReason(const char* text, size_t count);

/// "the picture decoder could not be started: PATH", or "the picture decoder
/// is missing: looked for PATH and PATH".
std::string ofDecoderUnavailableReason(const std::string& program, const std::string& programFolder);
