// Pictures made to hurt a decoder, built byte by byte: what a user may find
// in a folder of downloads, for the tests of the sandboxed decoding.
#pragma once
#include <string>
#include <vector>

/// A 157-byte baseline JPEG (8 x 8 grey) whose EXIF block says IFD0 has
/// 65535 entries and then ends: FreeImage reads the next-IFD offset 768 KiB
/// past the block and dies of a segmentation fault, already in its
/// header-only read, in any freshly started process.
std::vector<unsigned char> crashingJpeg();

/// A small, well-formed progressive JPEG (three components, 4:4:4) that
/// declares `width` x `height` and carries only a first DC scan: libjpeg
/// keeps every coefficient of a progressive picture (6 bytes a pixel here),
/// and allocates them as soon as its header is read.
std::vector<unsigned char> progressiveBombJpeg(int width, int height);

/// The bytes of such a picture as a string, to write as a file.
inline std::string asText(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

/// `jpeg` with an APP1 "Exif" block right after its start whose IFD0 holds
/// one entry: the orientation `orientation` (6 turns it a quarter).
std::string jpegWithOrientation(const std::string& jpeg, int orientation);
