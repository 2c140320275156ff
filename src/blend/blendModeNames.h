// The 25 blend modes by name. A name's position is the blend mode's number:
// the "blendmode" uniform of the shader and the drop-down's value.
#pragma once
#include <string>
#include <vector>

extern const std::vector<std::string> blendModeNames;

/// The name of mode `mode`; for a number that names no mode, the number
/// written out.
std::string blendModeName(int mode);
