// The start-up message made true for where this copy reads its pictures and
// keeps its settings. The bundled readme speaks of data/images/ and
// data/controlPanelSettings.xml, which is right for a copy run from a folder
// with its own data/; an installed copy keeps its settings in the user's
// folder, and `quorvane FOLDER` reads FOLDER's pictures.
#pragma once
#include <string>
#include <vector>

#include "dataLocation.h"

/// `lines` as read from the readme, with what they say of the pictures'
/// and the settings' places mended for `places`: the mentions of the
/// default places that do not hold for this copy are taken out, and a line
/// naming the real place of each follows the text (`home` is written as
/// "~"). Unchanged when the default places hold.
std::vector<std::string> startMessageFor(std::vector<std::string> lines, const dataPlaces& places,
                                         const std::string& home);
