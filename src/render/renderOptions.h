// The command line of quorvane-render: one picture (BASE BLEND OUT) or many
// (--blend FILE --out-dir DIR BASE...), the blend parameters, the output
// type and its settings. A wrong command line is reported as one line and
// status 2, before anything else happens.
#pragma once
#include <string>
#include <vector>

#include "blendPass.h"
#include "ofImageSave.h"

/// A picture the user named: the name as given (for messages) and the
/// absolute path (relative names are taken from the current folder).
struct namedFile {
    std::string shown, path;
};

struct renderOptions {
    blendParams params;
    bool gallery = false;
    int cellWidth = 0;  ///< 0: the default
    int frame = -1;     ///< --frame N of an animated input, from 0; -1: none named
    bool keepAlpha = false;
    /// A JPEG or PNG input that ends early is rendered as far as it decodes
    /// (the rest transparent) instead of refused.
    bool partial = false;
    ofImageSaveOptions save;
    std::string shaders;  ///< absolute; "" for the viewer's own
    namedFile blend;
    std::vector<namedFile> bases;  ///< one, or the batch
    namedFile out;                 ///< one picture: the output file
    namedFile outDir;              ///< a batch: the output folder ("" path for one picture)
    std::string ending = ".png";   ///< a batch: the outputs' ending, as --format named it
    bool batch() const { return !outDir.path.empty(); }
};

/// Parses the command line; prints --help and --version and exits 0; on a
/// wrong command line prints one line to standard error and exits 2.
renderOptions parseRenderOptions(int argc, char** argv);

/// Prints "quorvane-render: `message`" on standard error and exits with
/// `status`.
[[noreturn]] void renderFail(const std::string& message, int status = 1);
