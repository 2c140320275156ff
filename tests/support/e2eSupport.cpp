#include "e2eSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int spawnWith(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& cwd,
              int stdoutFd, int stderrFd) {
    pid_t child = fork();
    if (child != 0) return child;
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    if (stdoutFd >= 0) dup2(stdoutFd, 1);
    if (stderrFd >= 0) dup2(stderrFd, 2);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    for (const auto& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string sourceDir() { return QUORVANE_SOURCE_DIR; }
std::string binaryPath(const std::string& name) { return std::string(QUORVANE_BINARY_DIR) + "/" + name; }

void buttonDrag(const VirtualDisplay& display, const std::string& window, int button, int x, int y, int dx, int dy,
                int steps, int stepPauseMs) {
    display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    pauseMs(stepPauseMs);
    display.xdotool("mousedown " + std::to_string(button));
    pauseMs(stepPauseMs);
    int movedX = 0, movedY = 0;
    for (int step = 1; step <= steps; ++step) {
        int toX = dx * step / steps, toY = dy * step / steps;
        display.xdotool("mousemove_relative -- " + std::to_string(toX - movedX) + " " + std::to_string(toY - movedY));
        movedX = toX;
        movedY = toY;
        pauseMs(stepPauseMs);
    }
    display.xdotool("mouseup " + std::to_string(button));
}

void doubleClick(const VirtualDisplay& display, const std::string& window, int x, int y, int gapMs, int button) {
    display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay " +
                    std::to_string(gapMs) + " " + std::to_string(button));
}

bool copyTree(const std::string& from, const std::string& to) {
    return std::system(("cp -r " + shellQuote(from) + " " + shellQuote(to)).c_str()) == 0;
}

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp", "-noreset"};
    int devnull = open("/dev/null", O_WRONLY);
    pid = spawnWith(args, {}, "", devnull, devnull);
    close(fds[1]);
    if (devnull >= 0) close(devnull);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::string VirtualDisplay::xdotool(const std::string& arguments) const {
    std::string command = "DISPLAY=" + name + " xdotool " + arguments + " 2>/dev/null";
    std::string output;
    if (FILE* pipeIn = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipeIn)) > 0) output.append(buffer.data(), n);
        pclose(pipeIn);
    }
    return output;
}

std::vector<Rgba> VirtualDisplay::screenshot(int& width, int& height) const {
    std::vector<Rgba> pixels;
    width = height = 0;
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return pixels;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image) {
        pixels.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                pixels[size_t(y) * width + x] = Rgba{uint8_t((p >> 16) & 0xff), uint8_t((p >> 8) & 0xff),
                                                     uint8_t(p & 0xff), 255};
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

bool VirtualDisplay::saveScreenshot(const std::string& pngPath) const {
    int w, h;
    std::vector<Rgba> pixels = screenshot(w, h);
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 3);
    for (const Rgba& c : pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    return !pixels.empty() && writeImageFile(pngPath, bytes, w, h, 3);
}

Screenshot VirtualDisplay::screenshotWhen(const std::function<bool(const Screenshot&)>& ready, int timeoutMs) const {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Screenshot shot;
    for (;;) {
        shot.pixels = screenshot(shot.width, shot.height);
        if (shot.pixels.empty() || ready(shot) || Clock::now() >= deadline) return shot;
        pauseMs(100);
    }
}

AppProcess::AppProcess(const std::string& binary, const std::string& workingDir, const VirtualDisplay& display,
                       bool asCopy)
    : AppProcess(binary, workingDir, display, LaunchOptions{asCopy, {}, {}, {}}) {}

AppProcess::AppProcess(const std::string& binary, const std::string& workingDir, const VirtualDisplay& display,
                       const LaunchOptions& options) {
    outputFile = workingDir + "/stdout.txt";
    errorFile = workingDir + "/stderr.txt";
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A copy in the working folder sits beside that folder's data/, the way
    // an installed program sits beside its data.
    std::string program = binary;
    const std::string copy = workingDir + "/" + binary.substr(binary.find_last_of('/') + 1);
    if (options.asCopy && std::system(("cp " + shellQuote(binary) + " " + shellQuote(copy)).c_str()) == 0)
        program = copy;
    // with its decoder beside it, as installed
    const std::string decoder = binary.substr(0, binary.find_last_of('/') + 1) + "quorvane-decoder";
    if (program == copy && access(decoder.c_str(), X_OK) == 0)
        std::system(("cp " + shellQuote(decoder) + " " + shellQuote(workingDir + "/quorvane-decoder")).c_str());
    std::vector<std::string> command = options.wrapper;
    command.push_back(program);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = {"DISPLAY=" + display.displayName(),
                                            "XDG_CONFIG_HOME=" + workingDir + "/config"};
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    pid = spawnWith(command, environment, workingDir, out, err);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    displayName = display.displayName();
}

AppProcess::~AppProcess() {
    if (pid > 0 && exitStatus == -2) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // In a sanitized build an error ends the program with a report on its
    // standard error; a test that only waits for a window or a picture would
    // see a time-out at most, or nothing if the error came at exit.
    std::ifstream in(errorFile);
    std::stringstream errors;
    errors << in.rdbuf();
    const std::string text = errors.str();
    if (text.find("Sanitizer") != std::string::npos || text.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "The program reported a sanitizer error (" << errorFile << "):\n" << text;
}

std::string AppProcess::waitForWindow(const std::string& title, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline && running()) {
        std::string command = "DISPLAY=" + displayName + " xdotool search --onlyvisible --name " +
                              shellQuote("^" + title + "$") + " 2>/dev/null";
        std::string output;
        if (FILE* in = popen(command.c_str(), "r")) {
            char buffer[128];
            while (fgets(buffer, sizeof buffer, in)) output += buffer;
            pclose(in);
        }
        std::istringstream lines(output);
        std::string id;
        if (std::getline(lines, id) && !id.empty()) return id;
        pauseMs(50);
    }
    return "";
}

std::vector<std::string> AppProcess::stdoutLines() const {
    std::vector<std::string> lines;
    std::ifstream in(outputFile);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string AppProcess::stderrText() const {
    std::ifstream in(errorFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool AppProcess::waitForLines(size_t count, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (stdoutLines().size() >= count) return true;
        pauseMs(20);
    }
    return false;
}

bool AppProcess::waitForLine(const std::string& wanted, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        for (const auto& line : stdoutLines())
            if (line == wanted) return true;
        pauseMs(20);
    }
    return false;
}

bool AppProcess::running() {
    if (exitStatus != -2) return false;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    exitStatus = (r == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return false;
}

int AppProcess::waitForExit(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            exitStatus = -1;
            break;
        }
        pauseMs(20);
    }
    return exitStatus;
}
