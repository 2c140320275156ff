// The folder watch on inotify, non-blocking, one watch per instance.
#include "ofFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <unordered_set>

#include "ofUtils.h"

namespace {

// IN_CLOSE_WRITE reports a written file once its writer closes it, not at every write.
constexpr uint32_t watchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// 16 reads of 64 KB: some thousands of events per call.
constexpr size_t bufferBytes = 64 * 1024;
constexpr int readsPerCall = 16;
// A name is kept once; beyond this many, "anything changed" says it shorter.
constexpr size_t mostNames = 4096;

}  // namespace

ofFolderWatch::~ofFolderWatch() { stop(); }

void ofFolderWatch::stop() {
    if (fd >= 0) close(fd);
    // The -1 lets stop run twice without closing a descriptor number that may since belong to
    // something else.
    fd = -1;
}

bool ofFolderWatch::watch(const std::string& folder) {
    stop();
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    if (inotify_add_watch(fd, ofToDataPath(folder).c_str(), watchedEvents | IN_ONLYDIR) < 0) {
        stop();
        return false;
    }
    return true;
}

ofFolderWatch::changes ofFolderWatch::read() {
    changes found;
    if (fd < 0) return found;
    std::unordered_set<std::string> seen;
    // Static, so 64 KB stays off the stack; all instances share it, so calls to read must not
    // overlap across threads.
    alignas(inotify_event) static char buffer[bufferBytes];
    for (int i = 0; i < readsPerCall; ++i) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An empty queue ends the loop here, since the non-blocking read then returns -1.
        if (got <= 0) break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            // Stepping on before the checks below means each continue lands on the next event. The
            // length includes the name's padding.
            at += ssize_t(sizeof(inotify_event) + event.len);
            if (at > got) break;
            if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                found.everything = true;
                continue;
            }
            // Events about the folder itself carry no name. Once everything is set, names are no
            // longer collected but the queue is still drained.
            if (event.len == 0 || found.everything) continue;
            // The name is padded with null bytes, so it is cut at the first one.
            std::string entry(name, strnlen(name, event.len));
            if (!seen.insert(entry).second) continue;
            if (found.names.size() >= mostNames) found.everything = true;
            else found.names.push_back(std::move(entry));
        }
    }
    // A partial list could pass for a complete one, so it is emptied.
    if (found.everything) found.names.clear();
    return found;
}
