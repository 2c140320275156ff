// Running quorvane-render as a child process.
#include "rendererRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What is kept of the child's standard error.
constexpr size_t maxErrorBytes = 16 * 1024;
// The child's nice value: its threads (the encoder runs one a core) yield
// to the window's. Not the lowest: its decoder, which inherits it, must
// still finish within the decoder's wall-clock deadline on a busy machine
// (at 19 a 24 MP picture missed it with every core taken by other work).
constexpr int childNice = 10;

// The last line the renderer printed, without its name: why it failed.
std::string lastLine(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') --end;
    const size_t newline = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    std::string line = text.substr(start, end - start);
    const std::string prefix = "quorvane-render: ";
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    return line;
}

}  // namespace

rendererRun::~rendererRun() {
    if (errorPipe >= 0) close(errorPipe);
}

std::string rendererRun::start(const std::vector<std::string>& command) {
    if (command.empty()) return "no renderer";
    renderer = command[0];
    errors.clear();
    status = -1;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::string("cannot start the renderer: ") + std::strerror(errno);
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn, not fork: the viewer's address space (the pictures'
    // textures among it) is not copied, which took a frame's time.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // nothing of the viewer's but the three
    // Batch scheduling: its threads never preempt the window's when they
    // wake, and take the cores it leaves.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sched_param none{};
    posix_spawnattr_setschedpolicy(&attributes, SCHED_BATCH);
    posix_spawnattr_setschedparam(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSCHEDULER);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return "cannot start the renderer " + renderer + ": " + std::strerror(spawned);
    }
    // Lowered as soon as it runs: the renderer makes its threads (which
    // inherit this) only once it has read its command line.
    setpriority(PRIO_PROCESS, id_t(pid), childNice);
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    child = pid;
    errorPipe = pipeEnds[0];
    return "";
}

bool rendererRun::poll() {
    if (child <= 0) return false;
    readErrors();
    int ended = 0;
    const pid_t done = waitpid(child, &ended, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return false;
    child = -1;
    readErrors();
    close(errorPipe);
    errorPipe = -1;
    status = done < 0 ? -1 : ended;
    return true;
}

void rendererRun::readErrors() {
    if (errorPipe < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(errorPipe, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        // The end is kept: the line that says why comes last.
        errors.append(buffer, size_t(got));
        if (errors.size() > maxErrorBytes) errors.erase(0, errors.size() - maxErrorBytes);
    }
}

std::string rendererRun::why() const {
    const std::string line = lastLine(errors);
    if (!line.empty()) return line;
    if (status >= 0 && WIFSIGNALED(status)) return "the renderer was ended by signal " + std::to_string(WTERMSIG(status));
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return "the renderer " + renderer + " could not be started";
    return "the renderer failed";
}
