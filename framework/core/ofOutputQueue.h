// Text for a stream (standard error) written by a thread of its own, so that
// a stream nobody reads, a pipe that is full, never stops the thread that
// has something to say: the window's, the renderer's, or one forwarding a
// decoder's lines. What would wait beyond a fixed amount is dropped, and
// counted.
//
// Plain POSIX threads; depends on nothing else.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class ofOutputQueue {
public:
    /// For the descriptor `fd`, with at most `maxPendingBytes` waiting.
    ofOutputQueue(int fd, size_t maxPendingBytes);
    ~ofOutputQueue();
    ofOutputQueue(const ofOutputQueue&) = delete;
    ofOutputQueue& operator=(const ofOutputQueue&) = delete;

    /// Queues `text` to be written whole, in order, and returns at once;
    /// false, `text` dropped and counted, when it would not fit beside what
    /// waits.
    bool write(std::string text);
    /// Waits until everything queued is written, at most `timeoutMs`
    /// (before the program ends); whether it was.
    bool drain(int timeoutMs);
    /// The bytes dropped so far.
    uint64_t droppedBytes() const;

private:
    void run();

    const int fd;
    const size_t maxPending;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> pending;
    size_t pendingBytes = 0;
    bool writing = false;  ///< the thread holds a text it is writing
    bool stopping = false;
    uint64_t dropped = 0;
    std::thread writer;
};

/// Standard error's queue: made on first use and never destroyed, as its
/// thread may still wait on a full pipe when the program ends; what waits
/// is written when the program exits (for at most half a second).
ofOutputQueue& ofStandardErrorQueue();
