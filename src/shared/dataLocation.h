// Where the program's things live. The data/ folder is the working
// folder's, as the program's own rule has it; failing that, the one beside
// the executable, the installed share folder, and the source tree when the
// executable is the one in its build folder, so that the viewer also starts
// from any folder. An installed copy's data is read-only and shared, so its
// settings file lives in the user's own folder instead.
#pragma once
#include <string>
#include <vector>

/// The folder holding the data/ folder in use.
struct dataRoot {
    std::string folder;      ///< absolute; "" when none of the places has a data/
    bool installed = false;  ///< the installed share folder's
};

/// Looks for data/ in the places above, in that order.
dataRoot findDataRoot();
/// The folders findDataRoot looks in for a data/, in its order (absolute,
/// as found: the working folder, the executable's, the installed share
/// folder, the source tree).
std::vector<std::string> dataRootCandidates();

/// $XDG_CONFIG_HOME/quorvane, or ~/.config/quorvane when that is unset or
/// not an absolute path; "" when no home folder is known.
std::string userSettingsFolder();

/// The user's pictures folder, as `xdg-user-dir PICTURES` names it: the
/// XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (or
/// ~/.config), "$HOME/..." or absolute; ~/Pictures when there is none. ""
/// when no home folder is known.
std::string userPicturesFolder();

/// Where the viewer's things live, worked out once at start. Names that are
/// not absolute are below data/.
struct dataPlaces {
    std::string root;                                       ///< as dataRoot::folder
    std::string imagesFolder = "images/";                   ///< offered in both file lists
    std::string settingsFile = "controlPanelSettings.xml";  ///< read at start and on restore, written on save
    bool settingsFolderMadeOnSave = false;                  ///< the user's folder, made by the first save
    bool installed = false;                                 ///< the data is the installed, shared one
    bool dataMissing = false;                               ///< none of the places has a data/
    /// Where exports go (absolute, made by the first export): the data
    /// folder's exports/, or for an installed copy quorvane/ in the user's
    /// pictures folder.
    std::string exportsFolder;
};

/// The places for a viewer started with `picturesFolder` ("" for the data
/// folder's images/). With a data/ that is not the installed one, the
/// environment is not read.
dataPlaces findDataPlaces(const std::string& picturesFolder);
