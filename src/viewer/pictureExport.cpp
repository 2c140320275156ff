// Running quorvane-render for an export: posix_spawn with an argument list,
// the child at a lower priority (nice 10, batch scheduling) so that the
// window's frames come first, its standard error collected through a pipe
// read without blocking.
#include "pictureExport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "blendModeNames.h"
#include "ofExecutable.h"
#include "ofFolders.h"
#include "ofLog.h"

namespace {

// Requests beyond the running one that may wait: enough for a few quick
// presses, not a key held down.
constexpr size_t maxWaiting = 3;
// What is kept of the child's standard error.
constexpr size_t maxErrorBytes = 16 * 1024;
// The child's nice value: its threads (the encoder runs one a core) yield
// to the window's. Not the lowest: its decoder, which inherits it, must
// still finish within the decoder's wall-clock deadline on a busy machine
// (at 19 a 24 MP picture missed it with every core taken by other work).
constexpr int childNice = 10;

bool isProgram(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The folder with its parents, as mkdir -p makes them; "" or why not.
std::string makeFolder(const std::string& path) {
    std::string failedAt;
    const int problem = ofMakeFolders(path, failedAt);
    if (problem == 0) return "";
    if (problem == ENOTDIR && failedAt == path) return path + " is not a folder";
    return "cannot make the folder " + failedAt + ": " + std::strerror(problem);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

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

std::string pictureExport::rendererBeside() {
    const std::string folder = ofExecutableFolder();
    return !folder.empty() && isProgram(folder + "/quorvane-render") ? folder + "/quorvane-render" : "";
}

pictureExport::~pictureExport() {
    // A running export finishes its file on its own (it is written whole or
    // not at all); only the pipe is ours to close.
    if (errorPipe >= 0) close(errorPipe);
}

void pictureExport::request(const exportPicture& picture) {
    if (child <= 0) {
        start(picture);
        return;
    }
    if (waiting.size() >= maxWaiting) {
        failed("an export is running and " + std::to_string(waiting.size()) + " wait; try again when they are done");
        return;
    }
    waiting.push_back(picture);
    say("Export waits its turn (" + std::to_string(waiting.size()) + " before it)");
}

void pictureExport::poll() {
    if (child <= 0) return;
    readErrors();
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) return;
    child = -1;
    readErrors();
    close(errorPipe);
    errorPipe = -1;
    finished(ended < 0 ? -1 : status);
    while (child <= 0 && !waiting.empty()) {
        const exportPicture next = waiting.front();
        waiting.pop_front();
        start(next);
    }
}

void pictureExport::start(const exportPicture& picture) {
    current = picture;
    if (picture.base.empty() || picture.blend.empty()) return failed("no picture is shown");
    if (renderer.empty()) return failed("quorvane-render is not installed beside the viewer");
    if (exportsFolder.empty()) return failed("there is no folder to export into (no home folder is known)");
    const std::string problem = makeFolder(exportsFolder);
    if (!problem.empty()) return failed(problem);
    const int mode = picture.params.blendMode;
    const std::string modeName =
        mode >= 0 && size_t(mode) < blendModeNames.size() ? blendModeNames[size_t(mode)] : std::to_string(mode);
    // A frame of an animation is named after its number.
    const std::string named = picture.frame >= 0 ? modeName + "-frame" + std::to_string(picture.frame) : modeName;
    outPath = freeExportPath(exportsFolder, fileStem(picture.base), named, exportEnding(picture));
    if (outPath.empty()) return failed("every name for " + fileStem(picture.base) + "-" + named + " is taken");

    command = {renderer};
    for (const std::string& word : blendArguments(picture.params)) command.push_back(word);
    for (const std::string& word : animationArguments(picture)) command.push_back(word);
    if (!shadersFolder.empty()) command.insert(command.end(), {"--shaders", shadersFolder});
    command.insert(command.end(), {picture.base, picture.blend, outPath});  // absolute: never taken for options

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return failed(std::string("cannot start the renderer: ") + std::strerror(errno));
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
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
        return failed("cannot start the renderer " + renderer + ": " + std::strerror(spawned));
    }
    // Lowered as soon as it runs: the renderer makes its threads (which
    // inherit this) only once it has read its command line. An export that
    // has begun is not ended with the viewer: it finishes its file, which
    // appears whole or not at all.
    setpriority(PRIO_PROCESS, id_t(pid), childNice);
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    child = pid;
    errorPipe = pipeEnds[0];
    errors.clear();
    ofReport(ofReportKind::message, OF_LOG_NOTICE, "exporting to " + outPath);
}

void pictureExport::readErrors() {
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

void pictureExport::finished(int status) {
    struct stat info;
    const bool written = status == 0 && stat(outPath.c_str(), &info) == 0;
    if (!written) {
        std::string why = lastLine(errors);
        if (why.empty()) {
            why = status >= 0 && WIFSIGNALED(status) ? std::string("the renderer was ended by signal ") +
                                                           std::to_string(WTERMSIG(status))
                  : status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127
                      ? "the renderer " + renderer + " could not be started"
                      : "the renderer failed";
        }
        return failed(why);
    }
    say("Exported " + outPath);
    ofPrintLine("The same file from a shell:");
    ofPrintLine("  " + shellLine(command));
    // The batch form: the same blend for every picture of the base's folder.
    std::vector<std::string> batch = {renderer};
    for (const std::string& word : blendArguments(current.params)) batch.push_back(word);
    for (const std::string& word : animationArguments(current)) batch.push_back(word);
    if (current.animation && current.frame < 0) batch.insert(batch.end(), {"--format", "webp"});
    if (!shadersFolder.empty()) batch.insert(batch.end(), {"--shaders", shadersFolder});
    batch.insert(batch.end(), {"--blend", current.blend, "--out-dir", exportsFolder});
    const std::string folder = folderOf(current.base);
    ofPrintLine("The same blend for every picture of " + folder + ":");
    ofPrintLine("  " + shellLine(batch) + " " + shellWord(folder == "/" ? "" : folder) + "/*");
}

void pictureExport::failed(const std::string& why) {
    const std::string line = "Export failed: " + why;
    ofReport(ofReportKind::log, OF_LOG_ERROR, line, line);
}

void pictureExport::say(const std::string& line) { ofReport(ofReportKind::output, OF_LOG_NOTICE, line, line); }
