// Starting and ending a decoder process, and forwarding its standard error.
#include "ofDecoderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "ofDecoderProtocol.h"
#include "ofReport.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// What a decoder's environment holds: nothing, but in a sanitized build the
// sanitizers' settings, so that their reports stay fatal in it too.
std::vector<char*> decoderEnvironment() {
    std::vector<char*> kept;
    for (char** entry = environ; sanitized && entry && *entry; ++entry)
        for (const char* name : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="})
            if (std::strncmp(*entry, name, std::strlen(name)) == 0) kept.push_back(*entry);
    kept.push_back(nullptr);
    return kept;
}

// A descriptor above the ones the child's streams and socket take, so that
// moving one into place never overwrites another; -1 when there is none.
int aboveStreams(int fd) {
    if (fd < 0 || fd > ofDecoderProtocol::socketDescriptor) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, ofDecoderProtocol::socketDescriptor + 1);
    close(fd);
    return moved;
}

// What all decoders together may have printed: a burst of burstBytes, then
// bytesPerSecond. Every picture gets a decoder of its own, so a bound per
// decoder would be no bound at all for a file rewritten ten times a second.
class outputBudget {
public:
    static constexpr double burstBytes = 64 * 1024, bytesPerSecond = 1024;

    /// Whether `bytes` more may be printed now; when not, they are counted
    /// as dropped. `note` gets the line that tells of earlier drops, once,
    /// with the first line printed after them.
    bool take(size_t bytes, std::string& note) {
        std::lock_guard<std::mutex> hold(lock);
        const auto now = std::chrono::steady_clock::now();
        if (!started) {
            started = true;
            last = now;
        }
        tokens = std::min(burstBytes, tokens + std::chrono::duration<double>(now - last).count() * bytesPerSecond);
        last = now;
        if (double(bytes) > tokens) {
            ++droppedLines;
            droppedBytes += bytes;
            totalDropped += bytes;
            return false;
        }
        tokens -= double(bytes);
        if (droppedLines > 0)
            note = std::to_string(droppedLines) + " lines (" + std::to_string(droppedBytes) +
                   " bytes) of the decoders' output dropped: they may print 64 KiB at once and 1 KiB a second";
        droppedLines = droppedBytes = 0;
        return true;
    }
    uint64_t dropped() {
        std::lock_guard<std::mutex> hold(lock);
        return totalDropped;
    }

private:
    std::mutex lock;
    bool started = false;
    double tokens = burstBytes;
    std::chrono::steady_clock::time_point last;
    uint64_t droppedLines = 0, droppedBytes = 0, totalDropped = 0;
};

outputBudget& budget() {
    static outputBudget* const shared = new outputBudget;  // forwarding threads may outlive static destruction
    return *shared;
}

// One line of the decoder's after the prefix, within the budget, reported
// as text (a terminal's controls in it shown escaped, so that it can
// neither act on the terminal nor overwrite the prefix, and a full
// standard error stops neither this thread nor the one ending the decoder).
void forwardLine(const std::string& raw) {
    const std::string prefix = "quorvane-decoder: ", line = prefix + ofShownName(raw);
    std::string note;
    if (!budget().take(line.size() + 1, note)) return;
    if (!note.empty()) ofReport(ofReportKind::problem, OF_LOG_ERROR, prefix + note);
    ofReport(ofReportKind::problem, OF_LOG_ERROR, line);
}

// The decoder's standard error, line by line, until it closes: a line
// longer than lineBytes is cut into several.
void forward(int fd) {
    constexpr size_t lineBytes = 4096;
    std::string line;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                forwardLine(line);
                line.clear();
                continue;
            }
            line += buffer[i];
            if (line.size() >= lineBytes) {
                forwardLine(line);
                line.clear();
            }
        }
    }
    if (!line.empty()) forwardLine(line);
    close(fd);
}

}  // namespace

bool ofDecoderProcess::start(const std::string& program) {
    end();
    int ends[2], errors[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    // dup2 onto the child's numbers clears their close-on-exec flags.
    ends[1] = aboveStreams(ends[1]);
    errors[1] = aboveStreams(errors[1]);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, ends[1], ofDecoderProtocol::socketDescriptor);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // A clean signal state: nothing blocked or ignored that the program set
    // up for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char name[] = "quorvane-decoder";
    char* arguments[] = {name, nullptr};
    std::vector<char*> environment = decoderEnvironment();
    pid_t child = -1;
    const bool spawned = ends[1] >= 0 && errors[1] >= 0 &&
                         posix_spawn(&child, program.c_str(), &actions, &attributes, arguments, environment.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (ends[1] >= 0) close(ends[1]);
    if (errors[1] >= 0) close(errors[1]);
    if (!spawned) {
        close(ends[0]);
        close(errors[0]);
        return false;
    }
    pid = child;
    channel = ends[0];
    reaped = false;
    startTime = std::chrono::steady_clock::now();
    try {
        forwarding = std::thread([this, fd = errors[0], child] {
            forward(fd);
            reapWhenEnded(child);
        });
    } catch (const std::system_error&) {
        close(errors[0]);  // its output is lost; it still runs, and is reaped by hasEnded or end
    }
    return true;
}

void ofDecoderProcess::reapWhenEnded(int child) {
    // Its standard error closed: it is ending (or closed it and runs on). It
    // is waited for here without being reaped, and reaped under the lock, so
    // that end() never signals a number the system may have given away.
    siginfo_t info = {};
    while (waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
    std::lock_guard<std::mutex> hold(lock);
    reapLocked(child, 0);
}

bool ofDecoderProcess::reapLocked(int child, int options) {
    if (reaped) return true;
    int status = 0;
    struct rusage usage = {};
    pid_t ended;
    while ((ended = wait4(child, &status, options, &usage)) < 0 && errno == EINTR) {}
    if (ended != child) return false;
    reaped = true;
    peakKb = usage.ru_maxrss;
    return true;
}

bool ofDecoderProcess::hasEnded() {
    if (pid <= 0) return false;
    std::lock_guard<std::mutex> hold(lock);
    // With a forwarding thread, that thread reaps it the moment it ends.
    return forwarding.joinable() ? reaped : reapLocked(pid, WNOHANG);
}

void ofDecoderProcess::kill() {
    if (pid > 0) {
        std::lock_guard<std::mutex> hold(lock);
        if (!reaped) ::kill(pid, SIGKILL);
    }
    if (channel >= 0) close(channel);
    channel = -1;
}

void ofDecoderProcess::end() {
    if (pid > 0) {
        std::lock_guard<std::mutex> hold(lock);
        if (!reaped) ::kill(pid, SIGKILL);
        // Without a forwarding thread to reap it, it is reaped here.
        if (!forwarding.joinable()) reapLocked(pid, 0);
    }
    if (channel >= 0) close(channel);
    channel = -1;
    // Its end closed the pipe's only writing end: the thread reads the rest
    // and reaps it.
    if (forwarding.joinable()) forwarding.join();
    pid = -1;
    reaped = false;
}

bool ofDecoderProcess::confined() const {
    if (pid <= 0) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 8, "Seccomp:") != 0) continue;
        const size_t value = line.find_first_not_of(" \t", 8);
        return value != std::string::npos && line.compare(value, std::string::npos, "2") == 0;  // 2: a filter
    }
    return false;
}

uint64_t ofDecoderProcess::droppedOutputBytes() { return budget().dropped(); }
