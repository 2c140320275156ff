// Other processes of the tests: programs (a virtual display, the viewer,
// the renderer, xdotool, ImageMagick, the packaging tools) started from an
// argument list, never through a shell, with the environment, the working
// folder and the standard streams the test asks for; forks of the test that
// run a piece of it alone; each waited for with a deadline.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

/// How a child is started. The streams are descriptors of the parent's,
/// made the child's standard streams; -1 puts standard input on /dev/null
/// and keeps the parent's standard output and error (or, when `quiet`,
/// puts them on /dev/null too). Every other descriptor the parent has open
/// without close-on-exec stays open in the child.
struct SpawnOptions {
    std::vector<std::string> environment;  ///< NAME=value, set on top of the test's own
    std::vector<std::string> unset;        ///< names taken out of the environment first
    std::string workingDir;                ///< "" for the test's own
    int stdinFd = -1, stdoutFd = -1, stderrFd = -1;
    bool quiet = false;                    ///< output without a descriptor goes nowhere
};

/// A started program (found on PATH when its name has no slash). One still
/// running when this goes away is killed and reaped.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
    /// A fork of the test itself that runs `body` and exits with what it
    /// returns, for what must happen in a process of its own (a limit, a
    /// sandbox, a kill at any moment). Only that thread lives on in it.
    explicit ChildProcess(const std::function<int()>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Whether it was started (a fork that failed, or an empty argv: not).
    bool started() const { return pid > 0; }
    pid_t processId() const { return pid; }
    /// True until it has ended (and then been reaped here).
    bool running();
    /// Waits at most `timeoutMs` for it to end (a negative time: as long as
    /// it takes); one still running then is killed. True when it ended of
    /// itself.
    bool wait(int timeoutMs);
    /// Sends `signal` and waits for the end.
    void stop(int signal);
    /// How it ended: its exit status, or 128 + the signal that ended it; -1
    /// while it runs or when it never started.
    int status() const;
    /// Its exit status when it exited; -1 when a signal ended it, while it
    /// runs and when it never started.
    int exitCode() const;

private:
    pid_t pid = -1;
    bool ended = false;
    int waitStatus = 0;
};

/// What a program printed and how it ended.
struct ProcessOutput {
    int status = -1;  ///< as ChildProcess::status; -1 also when it did not end in time
    std::string out;  ///< its standard output (with its standard error when merged)
};

/// Runs `argv` to its end, at most `timeoutMs`, collecting its standard
/// output; with `mergeErrors` its standard error goes there too, otherwise
/// wherever `options` says.
ProcessOutput runCaptured(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                          int timeoutMs = 60000, bool mergeErrors = false);

/// What a probe in a fork of the test found: how the fork ended (as
/// ChildProcess::status), and the failures it wrote down.
struct ProbeReport {
    int status = -1;
    std::string failures;
};

/// Runs `probe` in a fork of the test (for what must be tried in a process
/// of its own: a sandbox entered, a limit lowered). The probe notes what it
/// finds wrong in `failures` and returns its exit status (0 when it could
/// run its checks at all); both come back, the fork waited for at most
/// `timeoutMs`.
ProbeReport runProbe(const std::function<int(std::string& failures)>& probe, int timeoutMs = 60000);

/// The text's lines (a program's output, say), without their line ends.
std::vector<std::string> linesOf(const std::string& text);
