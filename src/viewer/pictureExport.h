// Export from the viewer: the blend on screen written to a PNG at the base
// picture's own size by quorvane-render, run as a child process with the
// values as arguments (no shell), beside the window, so that no frame waits
// for it. The same renderer, shaders and decoder make the same pixels the
// command line makes, and the command line that makes the file is printed.
//
// One export runs at a time; further requests wait in order. Its end is
// noticed by poll(), called from the application's update(), never waited
// for. Its messages are reports on standard output that the window's status
// strip shows too.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "exportCommand.h"
#include "rendererRun.h"

class pictureExport {
public:
    /// quorvane-render beside the running program, or "" when there is none.
    static std::string rendererBeside();

    std::string renderer;       ///< the program to run (absolute)
    std::string shadersFolder;  ///< the viewer's shaders, passed on (absolute)
    std::string exportsFolder;  ///< where files go; made (with its parents) when missing

    /// Starts an export of `picture` now, or after the ones already asked
    /// for; refused, with a message, when too many wait.
    void request(const exportPicture& picture);
    /// Notices a finished export, reports it and starts the next; returns at
    /// once when there is nothing to do.
    void poll();
    /// True while an export runs or waits.
    bool busy() const { return run.running() || !waiting.empty(); }

private:
    void start(const exportPicture& picture);
    void finished();
    void failed(const std::string& why);
    void say(const std::string& line);

    std::deque<exportPicture> waiting;
    rendererRun run;
    std::string outPath;
    std::vector<std::string> command;
    exportPicture current;
};
