// One decoder process, as a program starts and ends it. It gets nothing of
// the program's but its end of a socket pair (as descriptor 3): standard
// input and output on /dev/null, standard error a pipe whose lines the
// program writes to its own standard error after a prefix (so that what the
// decoder or a sanitizer in it reports is seen, and nothing else of the
// program's output can be touched), and an empty environment (nothing a
// dynamic loader would act on).
//
// A decoder may have been taken over by its picture, so its lines are
// printed as text only (a terminal's controls in them escaped: see
// ofPrintable), and all decoders together print at most 64 KiB at once and
// 1 KiB a second after that; what goes over is dropped, and the next line
// printed says how much was. They go through standard error's queue
// (ofOutputQueue), so a standard error nobody reads stops nothing.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class ofDecoderProcess {
public:
    ofDecoderProcess() = default;
    ~ofDecoderProcess() { end(); }
    ofDecoderProcess(const ofDecoderProcess&) = delete;
    ofDecoderProcess& operator=(const ofDecoderProcess&) = delete;

    /// Starts `program` (ending the one before, if any). False when it could
    /// not be started.
    bool start(const std::string& program);
    /// Whether one was started and not ended since.
    bool started() const { return pid > 0; }
    /// Whether it ended by itself. It is reaped the moment it ends, not left
    /// a zombie until this is asked (end() still closes).
    bool hasEnded();
    /// Kills it unless it ended, waits for it, and forwards the last of what
    /// it wrote to its standard error. Nothing when none was started.
    void end();
    /// Kills it unless it ended and closes the socket, without waiting for
    /// it: end() still waits (its forwarding thread reaps it meanwhile).
    void kill();

    int processId() const { return pid > 0 ? pid : 0; }
    /// The program's end of the socket, -1 when none was started.
    int socket() const { return channel; }
    /// Whether its status says it runs under a seccomp filter.
    bool confined() const;
    /// The peak resident memory of the decoder ended last, in kB.
    long lastPeakKb() const { return peakKb; }
    /// The bytes of all decoders' output dropped so far, over the bound.
    static uint64_t droppedOutputBytes();
    /// When the running one was started.
    std::chrono::steady_clock::time_point startedAt() const { return startTime; }

private:
    /// On the forwarding thread: waits for the child's end, then reaps it.
    void reapWhenEnded(int child);
    /// Reaps `child` (waitpid's `options`) unless reaped; whether it is.
    /// With `lock` held.
    bool reapLocked(int child, int options);

    int pid = -1;
    int channel = -1;
    std::mutex lock;      ///< over `reaped` and `peakKb`, shared with the forwarding thread
    bool reaped = false;  ///< its number is given back: never signal it again
    long peakKb = 0;
    std::chrono::steady_clock::time_point startTime;
    std::thread forwarding;
};
