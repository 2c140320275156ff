// Where the program's data/ folder is: beside the executable, in the
// installed share folder, in the source tree when the executable is the one
// in its build folder, and only then in the current folder. So the viewer
// starts from any folder, and names inside data/ keep their usual rule.
#pragma once
#include <string>

/// The folder that holds the data/ folder to use (absolute), or "" when
/// none of the places has one.
std::string findDataRoot();

/// The folder of the running executable (absolute), or "" when unknown.
std::string executableFolder();
