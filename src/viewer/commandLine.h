// The viewer's command line: `quorvane [FOLDER]`, `--help`, `--version`.
// Read before anything else, so that asking for help or naming a folder
// that is not one never opens a window.
#pragma once
#include <string>

struct viewerArguments {
    /// The folder whose pictures both file lists offer (absolute, no
    /// trailing slash); "" for the data folder's images/.
    std::string picturesFolder;
};

/// Reads the arguments. --help and --version print to standard output and
/// end the process with status 0; a wrong command line or a FOLDER that is
/// not a readable folder prints one line on standard error and ends it with
/// status 2.
viewerArguments parseViewerArguments(int argc, char** argv);
