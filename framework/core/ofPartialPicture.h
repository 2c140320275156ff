// A picture whose file ended early: the rows its file gave, opaque, and the
// rest transparent. The decoder hands over the rows it decoded with the
// rest zero and the picture's own channels; whatever shows or draws it
// (the viewer's texture, the renderer's bands) takes this copy with an
// alpha channel instead.
#pragma once
#include <string>
#include <vector>

#include "ofPixelRows.h"

/// `rows` as 4 channels, packed, in `pixels` (the colour bytes in the same
/// order): rows above `rowsFromFile` as they are (grey spread to the three
/// colours; alpha 255 where the picture has none), the rest all zero.
/// False, `pixels` empty, when there is not the memory.
bool ofOpaqueAbove(const ofPixelRows& rows, int rowsFromFile, std::vector<unsigned char>& pixels, ofPixelRows& out);

/// "damaged: WHAT up to row N of H" (WHAT: "shown", "drawn").
std::string ofPartialReason(const std::string& what, int rowsFromFile, int height);
