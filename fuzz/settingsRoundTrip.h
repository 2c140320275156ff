// One pass of the settings store over the bytes of a settings file, as the
// control panel uses it: load, read the four values, write them back, print,
// and load the printed form again; then the same bytes applied to a panel
// of the viewer's saved controls (panelApply.h). Shared by the fuzzer and by the replay of
// its corpus in the normal tests.
#pragma once
#include <string>

/// Runs the pass over `bytes`; empty when every check held, otherwise what
/// went wrong.
std::string settingsRoundTrip(const std::string& bytes);
