// A watch on one folder (inotify): which of its entries were created,
// deleted, renamed into or out of it, or written and closed, read without
// blocking. The main loop wakes for its descriptor (ofWatchDescriptor), so
// a program that follows files still sleeps while nothing happens.
#pragma once
#include <string>
#include <vector>

class ofFolderWatch {
public:
    ofFolderWatch() = default;
    ~ofFolderWatch();
    ofFolderWatch(const ofFolderWatch&) = delete;
    ofFolderWatch& operator=(const ofFolderWatch&) = delete;

    /// Watches `folder` (data path rule applied) instead of what was watched
    /// before. False when it cannot (no such folder, no inotify, the
    /// system's limit of watches reached); nothing is watched then.
    bool watch(const std::string& folder);
    void stop();
    /// The descriptor to wait on; -1 while nothing is watched.
    int descriptor() const { return fd; }

    struct changes {
        /// The entries named, each once, in the order first seen.
        std::vector<std::string> names;
        /// More happened than could be named (the system's queue overflowed,
        /// the folder itself was deleted or moved): anything may have changed.
        bool everything = false;
        bool any() const { return everything || !names.empty(); }
    };
    /// What arrived since the last call, without blocking. At most a bounded
    /// amount is read per call (the rest stays readable for the next), so a
    /// flood of events (thousands of files copied in) never holds up a frame.
    changes read();

private:
    int fd = -1;
};
