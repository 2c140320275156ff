// Tasks numbered 0 to count - 1 run by up to `threads` threads, this one
// among them, each taking the next task not yet taken. Threads are made for
// the call and joined before it returns. Where no thread can be made the
// tasks run on this thread alone: slower, the same result.
#pragma once
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/// Runs `task(i)` for every i below `count`; false when a task threw (the
/// others still run).
inline bool ofRunTasks(int count, int threads, const std::function<void(int)>& task) {
    std::atomic<int> next{0};
    std::atomic<bool> threw{false};
    auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < count;) {
            try {
                task(i);
            } catch (...) {
                threw = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    const int extra = (threads < count ? threads : count) - 1;
    try {
        helpers.reserve(size_t(extra > 0 ? extra : 0));
        for (int t = 0; t < extra; ++t) helpers.emplace_back(work);
    } catch (...) {
        // Fewer helpers than asked for: the ones made and this thread share the tasks.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return !threw;
}
