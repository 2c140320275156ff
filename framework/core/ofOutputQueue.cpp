// The queue's thread writes each text whole with blocking writes; only it
// ever waits on the stream.
#include "ofOutputQueue.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

ofOutputQueue::ofOutputQueue(int fd, size_t maxPendingBytes) : fd(fd), maxPending(maxPendingBytes) {}

ofOutputQueue::~ofOutputQueue() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    changed.notify_all();
    if (writer.joinable()) writer.join();
}

bool ofOutputQueue::write(std::string text) {
    if (text.empty()) return true;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (pendingBytes + text.size() > maxPending) {
            dropped += text.size();
            return false;
        }
        if (!writer.joinable()) {
            try {
                writer = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                dropped += text.size();
                return false;
            }
        }
        pendingBytes += text.size();
        pending.push_back(std::move(text));
    }
    changed.notify_all();
    return true;
}

bool ofOutputQueue::drain(int timeoutMs) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return pending.empty() && !writing; });
}

uint64_t ofOutputQueue::droppedBytes() const {
    std::lock_guard<std::mutex> hold(lock);
    return dropped;
}

void ofOutputQueue::run() {
    // A stream whose reader has gone fails the write instead of ending the
    // program with SIGPIPE (which goes to the thread that wrote).
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        changed.wait(hold, [&] { return !pending.empty() || stopping; });
        if (pending.empty()) return;
        std::string text = std::move(pending.front());
        pending.pop_front();
        writing = true;
        hold.unlock();
        for (size_t at = 0; at < text.size();) {
            const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;  // a stream that takes nothing more: the rest is lost
            at += size_t(wrote);
        }
        hold.lock();
        writing = false;
        pendingBytes -= text.size();
        changed.notify_all();
    }
}

ofOutputQueue& ofStandardErrorQueue() {
    // 256 KiB: every line the programs and their decoders print in a burst.
    static ofOutputQueue* const queue = [] {
        ofOutputQueue* made = new ofOutputQueue(STDERR_FILENO, size_t(256) << 10);
        // What waits is written as the program ends, unless nobody reads it.
        std::atexit([] { ofStandardErrorQueue().drain(500); });
        return made;
    }();
    return *queue;
}
