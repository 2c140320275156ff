// Copy to the clipboard: the blend as the window shows it, at the base
// picture's own size (the export's pixels), as a PNG. The clipboard is taken
// at once; the picture is made by quorvane-render in the background, as an
// export is, into the viewer's private folder, and handed to the clipboard
// when it is written, so that a program that pastes meanwhile waits for it.
// Its messages are reports for the user that the status strip shows.
#pragma once
#include <string>

#include "exportCommand.h"
#include "rendererRun.h"
#include "scratchFolder.h"

class pictureCopy {
public:
    std::string renderer;       ///< the program to run (absolute)
    std::string shadersFolder;  ///< the viewer's shaders, passed on (absolute)
    scratchFolder* scratch = nullptr;

    /// Copies `picture` (`width` x `height`, for the message); a copy still
    /// being made is outdone by this one.
    void request(const exportPicture& picture, int width, int height);
    /// Notices the renderer's end and hands the picture over; returns at
    /// once when there is nothing to do.
    void poll();
    bool busy() const { return run.running(); }

private:
    void start();
    void finished();
    void failed(const std::string& why);

    rendererRun run;
    exportPicture current;
    bool claimed = false;  ///< the clipboard is taken for a copy not made yet
    bool another = false;  ///< a newer copy waits for the running one's end
    std::string outPath;
    std::string size;  ///< "W x H"
};
