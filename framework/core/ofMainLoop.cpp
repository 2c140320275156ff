// The main loop's due frames, its watched descriptors and the frame log.
#include "ofMainLoop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ofTime.h"

namespace {

bool redrawRequested = false;
std::vector<uint64_t> redrawTimes;
std::vector<ofWatchedDescriptor> watched;
long long framesShown = 0;
long long lastInputMillis = 0;
std::string frameLogNote;
std::function<bool()> busyCheck;

// Read straight from the steady clock, so a clock replaced for testing does not shift the times in
// the frame log.
long long monotonicMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Opened at the first frame, kept open for the process.
int frameLog() {
    // Initialised once: an unset or empty variable, or a failed open, leaves -1 for the rest of
    // the process.
    static const int fd = [] {
        const char* path = std::getenv("QUORVANE_FRAME_LOG");
        if (!path || !*path) return -1;
        return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }();
    return fd;
}

}  // namespace

void ofRequestRedraw() { redrawRequested = true; }

void ofRedrawAt(uint64_t elapsedMillis) {
    if (std::find(redrawTimes.begin(), redrawTimes.end(), elapsedMillis) == redrawTimes.end())
        redrawTimes.push_back(elapsedMillis);
}

void ofCancelRedrawAt(uint64_t elapsedMillis) {
    redrawTimes.erase(std::remove(redrawTimes.begin(), redrawTimes.end(), elapsedMillis), redrawTimes.end());
}

// A plain request outranks the stated times, of which the earliest counts: with 500 and 900 kept,
// `now` 400 gives 100 and `now` 500 gives 0.
long long ofMillisUntilDue(uint64_t now) {
    if (redrawRequested) return 0;
    if (redrawTimes.empty()) return -1;
    const uint64_t next = *std::min_element(redrawTimes.begin(), redrawTimes.end());
    return next <= now ? 0 : (long long)(next - now);
}

// Must run before the frame's update and draw, or a request they make for the next frame would be
// wiped here. At `now` 500, the times 400 and 500 go and 900 stays.
void ofStartDueFrame(uint64_t now) {
    redrawRequested = false;
    redrawTimes.erase(std::remove_if(redrawTimes.begin(), redrawTimes.end(), [now](uint64_t t) { return t <= now; }),
                      redrawTimes.end());
}

void ofWatchDescriptor(int fd, std::function<void()> onReadable) {
    // Removing first keeps at most one entry per descriptor, and means that an empty callback
    // simply ends the watch.
    ofUnwatchDescriptor(fd);
    if (fd >= 0 && onReadable) watched.push_back({fd, std::move(onReadable)});
}

void ofUnwatchDescriptor(int fd) {
    watched.erase(std::remove_if(watched.begin(), watched.end(), [fd](const ofWatchedDescriptor& w) { return w.fd == fd; }),
                  watched.end());
}

std::vector<ofWatchedDescriptor> ofWatchedDescriptors() { return watched; }

void ofNoteInput() { lastInputMillis = monotonicMillis(); }

void ofSetFrameLogNote(const std::string& note) { frameLogNote = note.substr(0, 64); }

void ofSetBusyCheck(std::function<bool()> busy) { busyCheck = std::move(busy); }

void ofNoteFrameShown() {
    ++framesShown;
    const int fd = frameLog();
    if (fd < 0) return;
    const bool resting = ofMillisUntilDue(ofGetElapsedTimeMillis()) != 0 && !(busyCheck && busyCheck());
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%lld %lld %lld %d%s%s\n", framesShown, monotonicMillis(),
                                lastInputMillis, resting ? 1 : 0, frameLogNote.empty() ? "" : " ",
                                frameLogNote.c_str());
    if (n > 0 && write(fd, line, size_t(n)) < 0) {
        // A test's log that cannot be written changes nothing for the viewer.
    }
}
