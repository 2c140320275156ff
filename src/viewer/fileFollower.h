// Follows the files the viewer shows while it runs: the two shader sources
// and the folder whose pictures the lists offer. Events are gathered as the
// main loop hands them over and turned into work at a calm pace: a shader
// is rebuilt once its files have been still for a moment (an editor's save
// is several events: a write, a rename over the old file, a change of
// mode), and the folder is listed again at most a few times a second however
// many files change (a copy of thousands of pictures). The listing itself is
// read on a thread of its own (a folder being filled keeps its reader waiting
// on every file made), and handed over once it is complete, so no frame
// waits for the file system.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dirFileList.h"
#include "ofFolderWatch.h"

class fileFollower {
public:
    /// How long the shader files must be still before they are read.
    static constexpr uint64_t shaderQuietMillis = 100;
    /// The shortest time between two listings of the pictures folder, and
    /// how long after the first event one waits at least.
    static constexpr uint64_t listingGapMillis = 250;
    static constexpr uint64_t listingDelayMillis = 50;

    fileFollower() = default;
    ~fileFollower();
    fileFollower(const fileFollower&) = delete;
    fileFollower& operator=(const fileFollower&) = delete;

    /// Watches the folder of the shader files named `shaderFiles` (data
    /// path rule applied; all in one folder) and `picturesFolder`, and hands
    /// their descriptors to the main loop. What cannot be watched is not
    /// followed; the viewer works as before. An empty `picturesFolder`:
    /// none is followed.
    void start(const std::vector<std::string>& shaderFiles, const std::string& picturesFolder);
    /// Stops both watches and takes them from the main loop.
    void stop();

    /// Reads what the watches have (the main loop calls it when one can be
    /// read; tests call it themselves) and sets when the work is due, asking
    /// the main loop for a turn then.
    void gather(uint64_t now);

    /// What is due at `now`, taken: whether to rebuild the shader, whether
    /// the lists are to be made again from `listing` (the pictures folder
    /// as it was read just now), and which of its entries changed since the
    /// listing before (all of them, when `everyPicture`). A listing falls
    /// due after the events; it is then read on its thread and comes with a
    /// take once it is complete (the main loop is woken for it).
    struct work {
        bool rebuildShader = false;
        bool relist = false;
        std::shared_ptr<const dirFileList> listing;
        bool everyPicture = false;
        std::set<std::string> changedPictures;
    };
    work take(uint64_t now);
    /// Waits until a listing being read is complete (tests; the destructor).
    void waitForListing();

private:
    void gatherShaders(uint64_t now);
    void gatherPictures(uint64_t now);
    void startListing();

    std::string picturesFolder;
    std::thread lister;
    int listedSignal = -1;  ///< an eventfd the thread writes when it is done
    std::mutex listedLock;
    std::shared_ptr<const dirFileList> listed;  ///< guarded by listedLock
    bool listing = false;                       ///< a thread reads now
    bool listingEveryPicture = false;           ///< what the listing being read answers
    std::set<std::string> listingChanged;

    ofFolderWatch shaderWatch, pictureWatch;
    std::vector<std::string> shaderNames;  ///< the files' names in their folder
    uint64_t shaderDueAt = 0;              ///< 0: nothing due
    uint64_t listingDueAt = 0, listedAt = 0;
    bool everyPicture = false;
    std::set<std::string> changedPictures;
    /// Beyond this many names, "every picture" says it shorter.
    static constexpr size_t mostChangedNames = 65536;
};
