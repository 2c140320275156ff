// quorvane-render started through fork and exec; a pseudo terminal for its
// standard error where the test asks for one.
#include "toolRun.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "e2eSupport.h"
#include "tempFolder.h"

ToolRun runTool(const std::vector<std::string>& args, const std::string& folder,
                const std::vector<std::string>& extraEnv, bool terminal) {
    const std::string outFile = folder + "/.tool-stdout", errFile = folder + "/.tool-stderr";
    ToolRun run;
    int master = -1, slave = -1;
    if (terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = terminal ? slave : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        if (terminal) close(master);
        unsetenv("DISPLAY");
        for (const auto& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
        const std::string program = binaryPath("quorvane-render");
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (terminal) {
        close(slave);
        // Read until the child's side is closed (EIO), so that a full
        // terminal buffer never stops it.
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) run.err.append(buffer, size_t(got));
            else if (got < 0 && errno == EINTR) continue;
            else break;
        }
        close(master);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outFile);
    if (!terminal) run.err = readFile(errFile);
    std::remove(outFile.c_str());
    std::remove(errFile.c_str());
    return run;
}

std::string describe(const ToolRun& run) {
    return "status " + std::to_string(run.status) + ", stdout \"" + run.out + "\", stderr \"" + run.err + "\"";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}
