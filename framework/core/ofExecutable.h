// Where the running program lies: the one rule every part uses to find the
// things installed or built beside it (its data, its decoder).
#pragma once
#include <string>

/// `path` with every link and "." or ".." resolved, absolute; "" when it
/// does not exist.
std::string ofRealPath(const std::string& path);

/// The folder of the running executable (absolute), or "" when unknown.
std::string ofExecutableFolder();

/// Whether `path` is a regular file this process may run.
bool ofIsProgram(const std::string& path);
