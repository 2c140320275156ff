// The seed files of the image-reader mutation run (imageFuzz.cpp): one a
// layout of each format, the forms our own readers take among them.
#pragma once
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

struct seedFile {
    std::string format;     // the row of the report
    std::string layout;     // what the seed is
    std::string extension;  // kept by the mutated copies
    bytes content;
    bool accepted;          // decoded through the viewer's decoder, or by FreeImage directly
};

/// Every seed of the formats the viewer accepts, and with `withRejected`
/// of those it refuses (decoded by FreeImage directly) too. A seed FreeImage
/// cannot write is left out, with a line on standard error.
std::vector<seedFile> makeSeeds(bool withRejected);
