// What a batch run tells the user, on standard error: one line for each
// picture that failed, the progress line (count, name, time left) while it
// runs, rewritten in place and only when standard error is a terminal, and
// the summary at the end. Safe to call from any thread.
#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

class renderProgress {
public:
    /// `total` pictures; with `terminal` the progress line is shown.
    renderProgress(size_t total, bool terminal);

    /// The picture now being drawn, for the progress line.
    void drawing(const std::string& name);
    void written();
    /// Prints "quorvane-render: `name`: `why`" on a line of its own.
    void failed(const std::string& name, const std::string& why);
    /// Prints "quorvane-render: `name`: `what`" on a line of its own, the
    /// picture not counted as failed (one drawn only in part).
    void note(const std::string& name, const std::string& what);
    /// Clears the progress line and prints the summary: written, failed,
    /// seconds.
    void finish();
    size_t failures() const;

private:
    void showLocked();
    void clearLocked();

    mutable std::mutex lock;
    const size_t total;
    const bool terminal;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    size_t writtenCount = 0, failedCount = 0;
    std::string current;
    bool shown = false;
};
