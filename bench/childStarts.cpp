// Timing child runs of the benchmark program itself.
#include "childStarts.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

// Filled by rememberOwnExecutable and read by both timing functions, so it must be set before
// either runs.
std::string ownPath;

}  // namespace

void rememberOwnExecutable(const char* argv0) {
    char resolved[4096];
    // readlink writes no terminating null, so the string is built from the returned length; if the
    // call fails, argv0 is used.
    ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    ownPath = n > 0 ? std::string(resolved, size_t(n)) : std::string(argv0);
}

void timeChildStarts(benchmark::State& state, const std::string& what) {
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 1);
            execl(ownPath.c_str(), ownPath.c_str(), "--child", what.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit skips the exit handlers and stdio buffers
            // inherited from the parent, and 127 makes the parent's status check fail.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child process failed");
            break;
        }
    }
}

double timeChildStart(const std::string& what, const std::vector<std::string>& environment,
                      const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {ownPath, "--child", what};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These pointers refer into `arguments`, which must stay unchanged until execv.
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // putenv takes a mutable string and keeps the pointer, hence this copy, made before the clock
    // starts.
    std::vector<std::string> settings = environment;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 1);
        // Runs in the child, so the parent's own environment stays as it was.
        for (std::string& setting : settings) putenv(&setting[0]);
        execv(ownPath.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}
