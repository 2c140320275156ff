// Writing pictures: RGB pixels to a PNG file through FreeImage, replacing the
// file only once the new one is complete, so a failed write never leaves a
// broken picture behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// Writes `rgb` (rows top down, 3 bytes per pixel, red first) as a PNG at
/// `path` (used as given): a new file in the same folder, flushed to disk,
/// then renamed over `path`. False, with the reason in `error` and nothing
/// left behind, when it cannot be written.
bool ofSavePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, std::string& error);
