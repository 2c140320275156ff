// The application's own panel applying a settings file, as at start-up and
// on "restore": its sliders and drop-down must end with values in their
// ranges whatever the file holds, and a save must write a file that loads
// again.
// Shared by the fuzzer and by the replay of its corpus in the normal tests.
#pragma once
#include <string>

/// Applies `bytes` as the settings file to the panel the application builds
/// (in a scratch folder of its own, without pictures or a window); empty
/// when every check held, otherwise what went wrong.
std::string settingsAppliedToPanel(const std::string& bytes);
