// Running quorvane-render as a user does, for the end-to-end tests: the real
// binary in a folder of the test's choosing, with no DISPLAY in its
// environment (a run that touched X would fail), its output collected.
#pragma once
#include <string>
#include <vector>

#include "childProcess.h"  // linesOf

struct ToolRun {
    int status = -1;  ///< exit status; 128 + signal when it was killed
    std::string out, err;
};

/// Runs quorvane-render with `args` in `folder`, `extraEnv` ("NAME=value")
/// added. With `terminal`, its standard error is a terminal (a pseudo
/// terminal whose every byte lands in `err`); otherwise a file.
ToolRun runTool(const std::vector<std::string>& args, const std::string& folder,
                const std::vector<std::string>& extraEnv = {}, bool terminal = false);

/// "status N, stdout "...", stderr "..."", for failure messages.
std::string describe(const ToolRun& run);
