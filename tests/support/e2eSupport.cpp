#include "e2eSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

/// xdotool on `display` with these arguments; its standard output.
std::string xdotoolOn(const std::string& display, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SpawnOptions options;
    options.environment = {"DISPLAY=" + display};
    options.quiet = true;
    return runCaptured(argv, options, 20000).out;
}

}  // namespace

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
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive, error);
    return !error;
}

bool copyProgram(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return !error;
}

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // Xvfb writes its display number to the descriptor it is given: the
    // write end, left open across the exec.
    const int write = dup(fds[1]);
    close(fds[1]);
    SpawnOptions options;
    options.quiet = true;
    server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(write), "-screen", "0", "1920x1080x24",
                                 "-nolisten", "tcp", "-noreset"},
        options);
    close(write);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (server) server->stop(SIGTERM);
}

bool VirtualDisplay::ok() const { return server && server->started() && !name.empty(); }

void VirtualDisplay::stop() {
    if (server) server->stop(SIGTERM);
}

bool VirtualDisplay::askToClose(const std::string& window) const {
    const Window id = std::strtoul(window.c_str(), nullptr, 10);
    Display* display = id ? XOpenDisplay(name.c_str()) : nullptr;
    if (!display) return false;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = id;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, message.xclient.window, False, NoEventMask, &message) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

std::string VirtualDisplay::xdotool(const std::string& arguments) const {
    std::vector<std::string> words;
    std::istringstream in(arguments);
    for (std::string word; in >> word;) words.push_back(word);
    return xdotoolOn(name, words);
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
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A copy in the working folder sits beside that folder's data/, the way
    // an installed program sits beside its data.
    std::string program = binary;
    const std::string copy = workingDir + "/" + binary.substr(binary.find_last_of('/') + 1);
    if (options.asCopy && copyProgram(binary, copy)) program = copy;
    // with its decoder and its renderer beside it, as installed
    for (const char* helper : {"quorvane-decoder", "quorvane-render"}) {
        const std::string beside = binary.substr(0, binary.find_last_of('/') + 1) + helper;
        if (program == copy && access(beside.c_str(), X_OK) == 0) copyProgram(beside, workingDir + "/" + helper);
    }
    std::vector<std::string> command = options.wrapper;
    command.push_back(program);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = {"DISPLAY=" + display.displayName(),
                                            "XDG_CONFIG_HOME=" + workingDir + "/config"};
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    SpawnOptions spawn;
    spawn.environment = environment;
    spawn.workingDir = workingDir;
    spawn.stdoutFd = out;
    spawn.stderrFd = err;
    process = std::make_unique<ChildProcess>(command, spawn);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    displayName = display.displayName();
}

AppProcess::~AppProcess() {
    process.reset();  // killed when still running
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
        std::istringstream lines(xdotoolOn(displayName, {"search", "--onlyvisible", "--name", "^" + title + "$"}));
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

bool AppProcess::started() const { return process && process->started(); }

int AppProcess::processId() const { return started() ? process->processId() : -1; }

bool AppProcess::running() { return process && process->running(); }

int AppProcess::waitForExit(int timeoutMs) {
    if (!process) return -1;
    process->wait(timeoutMs);
    return process->exitCode();
}

int AppProcess::exitStatus() const { return process ? process->exitCode() : -1; }
