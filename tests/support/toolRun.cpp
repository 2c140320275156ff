// quorvane-render started as a child process; a pseudo terminal for its
// standard error where the test asks for one.
#include "toolRun.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "childProcess.h"
#include "e2eSupport.h"
#include "tempFolder.h"

namespace {
// Far longer than any render of the tests takes, even sanitized; shorter
// than the time-out of a test, so that a hang fails only its own case.
constexpr int toolDeadlineMs = 240000;
}  // namespace

ToolRun runTool(const std::vector<std::string>& args, const std::string& folder,
                const std::vector<std::string>& extraEnv, bool terminal) {
    const std::string outFile = folder + "/.tool-stdout", errFile = folder + "/.tool-stderr";
    ToolRun run;
    int master = -1, slave = -1;
    if (terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    if (terminal) fcntl(master, F_SETFD, FD_CLOEXEC);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = terminal ? slave : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    SpawnOptions options;
    options.workingDir = folder;
    options.unset = {"DISPLAY"};
    options.environment = extraEnv;
    options.stdoutFd = out;
    options.stderrFd = err;
    std::vector<std::string> argv = {binaryPath("quorvane-render")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::unique_ptr<ChildProcess> child;
    if (out >= 0 && err >= 0) child = std::make_unique<ChildProcess>(argv, options);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    if (terminal) {
        // Read until the child's side is closed (EIO), so that a full
        // terminal buffer never stops it.
        char buffer[4096];
        for (;;) {
            const ssize_t got = child && child->started() ? read(master, buffer, sizeof buffer) : 0;
            if (got > 0) run.err.append(buffer, size_t(got));
            else if (got < 0 && errno == EINTR) continue;
            else break;
        }
        close(master);
    }
    // A render that hangs is ended here rather than by the test's time-out.
    if (!child || !child->wait(toolDeadlineMs)) return run;
    run.status = child->status();
    run.out = readFile(outFile);
    if (!terminal) run.err = readFile(errFile);
    std::remove(outFile.c_str());
    std::remove(errFile.c_str());
    return run;
}

std::string describe(const ToolRun& run) {
    return "status " + std::to_string(run.status) + ", stdout \"" + run.out + "\", stderr \"" + run.err + "\"";
}
