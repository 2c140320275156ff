// One run of quorvane-render beside the window: started with posix_spawn and
// an argument list (no shell), at a lower priority (nice 10, batch
// scheduling) so the window's frames come first, its standard error
// collected through a pipe read without blocking, its end noticed by poll()
// from the application's update, never waited for. The export and the copy
// to the clipboard both run the renderer so.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class rendererRun {
public:
    rendererRun() = default;
    rendererRun(const rendererRun&) = delete;
    rendererRun& operator=(const rendererRun&) = delete;
    /// A run still going finishes its file on its own (written whole or not
    /// at all); only the pipe is closed.
    ~rendererRun();

    /// Starts `command` (its first word the renderer's absolute path); ""
    /// when it runs, else why it could not start.
    std::string start(const std::vector<std::string>& command);
    /// True once, when the run has ended (then ended() and why() tell how).
    bool poll();
    bool running() const { return child > 0; }
    /// Whether it ended with status 0.
    bool succeeded() const { return status == 0; }
    /// Why it failed: the last line it printed, else how it ended.
    std::string why() const;

private:
    void readErrors();

    pid_t child = -1;
    int errorPipe = -1;
    int status = -1;
    std::string renderer;
    std::string errors;
};
