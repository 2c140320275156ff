// The viewer's command line: `quorvane [FOLDER]`, `quorvane BASE [BLEND]`
// (picture files: the base's folder offered, the two picked), `--help`,
// `--version`.
// Read before anything else, so that asking for help or naming a folder
// that is not one never opens a window.
#pragma once
#include <string>

struct viewerArguments {
    /// The folder whose pictures both file lists offer (absolute, no
    /// trailing slash); "" for the data folder's images/.
    std::string picturesFolder;
    /// The pictures to show at start (absolute); "" for the list's own.
    std::string baseFile, blendFile;
};

/// Reads the arguments. --help and --version print to standard output and
/// end the process with status 0; a wrong command line, a FOLDER that is
/// not a readable folder or a picture that is no readable file prints one
/// line on standard error and ends it with status 2.
viewerArguments parseViewerArguments(int argc, char** argv);
