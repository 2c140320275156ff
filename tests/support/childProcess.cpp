// Child processes through fork, and exec for programs (see childProcess.h).
#include "childProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Clamps at 0 because `poll` takes a negative timeout as waiting for ever.
int msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty()) return;
    // Everything the child needs is made before the fork: after it, in a
    // test program with threads, only async-signal-safe calls are sound.
    std::vector<char*> arguments;
    for (const std::string& a : argv) arguments.push_back(const_cast<char*>(a.c_str()));
    arguments.push_back(nullptr);
    std::vector<std::string> environment;
    // Copies the test's environment except names that are unset or given anew. With PATH=/bin
    // inherited and PATH=/x in the options, the old entry is dropped here and the new one appended
    // below, so the name doesn't appear twice.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e, name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const std::string& u : options.unset) dropped = dropped || u == name;
        for (const std::string& o : options.environment) dropped = dropped || o.substr(0, o.find('=')) == name;
        if (!dropped) environment.push_back(entry);
    }
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    // Pointers are taken only once the vector is complete, since a later push_back could move the
    // strings.
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);

    pid = fork();
    // The parent leaves here, and so does a failed fork, whose pid of -1 makes started() false.
    if (pid != 0) {
        if (devnull >= 0) close(devnull);
        return;
    }
    if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(127);
    const int in = options.stdinFd >= 0 ? options.stdinFd : devnull;
    // The descriptor made by dup2 lacks close-on-exec, so it survives the exec while `devnull`
    // itself closes.
    if (in >= 0) dup2(in, 0);
    const int out = options.stdoutFd >= 0 ? options.stdoutFd : options.quiet ? devnull : -1;
    const int err = options.stderrFd >= 0 ? options.stderrFd : options.quiet ? devnull : -1;
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    // Set before execvp, which searches the PATH of this new environment.
    environ = envp.data();
    execvp(arguments[0], arguments.data());
    _exit(127);
}

ChildProcess::ChildProcess(const std::function<int()>& body) {
    pid = fork();
    // _exit skips the exit handlers and stdio buffers copied from the test, which would otherwise
    // run or be flushed twice.
    if (pid == 0) _exit(body());
}

ChildProcess::~ChildProcess() {
    if (running()) stop(SIGKILL);
}

bool ChildProcess::running() {
    if (pid <= 0 || ended) return false;
    int s = 0;
    // WNOHANG gives 0 while the child runs. Once it is reaped its pid may be reused, so `ended`
    // keeps later calls from waiting on or signalling it.
    const pid_t r = waitpid(pid, &s, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return true;
    ended = true;
    waitStatus = r == pid ? s : -1;
    return false;
}

bool ChildProcess::wait(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        // The child is checked before the clock, so a timeout of 0 still returns true for one that
        // has already ended.
        if (timeoutMs >= 0 && Clock::now() >= deadline) {
            stop(SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return started();
}

void ChildProcess::stop(int signal) {
    if (pid <= 0 || ended) return;
    kill(pid, signal);
    int s = 0;
    pid_t r;
    // Blocks with no deadline until the child ends, whatever signal was sent.
    while ((r = waitpid(pid, &s, 0)) < 0 && errno == EINTR) {
    }
    ended = true;
    waitStatus = r == pid ? s : -1;
}

int ChildProcess::status() const {
    if (!ended || waitStatus == -1) return -1;
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    // A child ended by SIGKILL (9) gives 137.
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : -1;
}

int ChildProcess::exitCode() const {
    return ended && waitStatus != -1 && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

ProcessOutput runCaptured(const std::vector<std::string>& argv, const SpawnOptions& options, int timeoutMs,
                          bool mergeErrors) {
    ProcessOutput result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    SpawnOptions withPipe = options;
    withPipe.stdoutFd = fds[1];
    if (mergeErrors) withPipe.stderrFd = fds[1];
    ChildProcess child(argv, withPipe);
    // While the parent held this write end, read would never report the end of the output.
    close(fds[1]);
    // Read until every writer has closed its end (the child and whatever it
    // started), so that a full pipe never stops it, or until the deadline.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    bool inTime = true;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The time left is worked out anew each round, so steady output can't extend the deadline.
        const int ready = poll(&p, 1, msUntil(deadline));
        if (ready == 0) {
            inTime = false;
            break;
        }
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got > 0) result.out.append(buffer, size_t(got));
        else if (got < 0 && errno == EINTR) continue;
        else break;
    }
    close(fds[0]);
    // After a timeout, wait(0) kills a child still running and the status stays -1.
    if (child.wait(inTime ? msUntil(deadline) : 0)) result.status = child.status();
    return result;
}

ProbeReport runProbe(const std::function<int(std::string& failures)>& probe, int timeoutMs) {
    ProbeReport report;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return report;
    ChildProcess fork([&] {
        close(pipeEnds[0]);
        std::string failures;
        const int status = probe(failures);
        const bool told = ::write(pipeEnds[1], failures.data(), failures.size()) == ssize_t(failures.size());
        return told ? status : 2;
    });
    close(pipeEnds[1]);
    char buffer[256];
    for (ssize_t got; fork.started() && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.failures.append(buffer, size_t(got));
    close(pipeEnds[0]);
    fork.wait(timeoutMs);
    report.status = fork.status();
    return report;
}

std::vector<std::string> linesOf(const std::string& text) {
    // "a\n\nb" gives "a", "" and "b"; a final line feed adds no empty line.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}
