// The batch's messages. The progress line is cut to the terminal's width so
// that it never wraps (a wrapped line cannot be rewritten in place).
#include "renderProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "ofReport.h"

namespace {

// Asked anew for each redraw, so a resized window counts from the next one. The result is at least
// 1, which keeps the subtraction of one column in showLocked from wrapping below zero.
int terminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Rounds to the nearest second before splitting, so no field can reach 60: 75.2 gives "1:15" and
// 3599.6 gives "1:00:00".
std::string clockText(double seconds) {
    const long whole = long(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

renderProgress::renderProgress(size_t total, bool terminal) : total(total), terminal(terminal) {}

void renderProgress::drawing(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock);
    current = ofShownName(name);
    showLocked();
}

void renderProgress::written() {
    std::lock_guard<std::mutex> hold(lock);
    ++writtenCount;
    showLocked();
}

void renderProgress::failed(const std::string& name, const std::string& why) {
    std::lock_guard<std::mutex> hold(lock);
    ++failedCount;
    clearLocked();
    ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane-render: " + ofShownName(name + ": " + why));
    showLocked();
}

void renderProgress::note(const std::string& name, const std::string& what) {
    std::lock_guard<std::mutex> hold(lock);
    clearLocked();
    ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane-render: " + ofShownName(name + ": " + what));
    showLocked();
}

void renderProgress::finish() {
    std::lock_guard<std::mutex> hold(lock);
    clearLocked();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char summary[128];
    std::snprintf(summary, sizeof summary, "quorvane-render: %zu written, %zu failed, %.1f s", writtenCount, failedCount,
                  seconds);
    ofReport(ofReportKind::problem, OF_LOG_NOTICE, summary);
}

size_t renderProgress::failures() const {
    std::lock_guard<std::mutex> hold(lock);
    return failedCount;
}

void renderProgress::showLocked() {
    if (!terminal) return;
    const size_t done = writtenCount + failedCount;
    std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] ";
    std::string left;
    if (done > 0 && done < total) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        left = ", " + clockText(elapsed / double(done) * double(total - done)) + " left";
    }
    const size_t columns = size_t(terminalColumns()) - 1;
    std::string name = current;
    if (line.size() + name.size() + left.size() > columns) {
        const size_t room = columns > line.size() + left.size() + 3 ? columns - line.size() - left.size() - 3 : 0;
        name = name.size() > room ? "..." + name.substr(name.size() - room) : name;
    }
    line += name + left;
    if (line.size() > columns) line.resize(columns);
    ofReport(ofReportKind::progress, OF_LOG_NOTICE, line);
    shown = true;
}

void renderProgress::clearLocked() {
    if (!shown) return;
    ofReport(ofReportKind::progress, OF_LOG_NOTICE, "");
    shown = false;
}
