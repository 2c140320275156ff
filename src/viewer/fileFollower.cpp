// The shader files and the pictures folder, followed through folder watches
// woken by the main loop.
#include "fileFollower.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "ofMainLoop.h"
#include "ofPathNames.h"
#include "ofTime.h"
#include "ofUtils.h"

fileFollower::~fileFollower() { stop(); }

void fileFollower::stop() {
    for (ofFolderWatch* w : {&shaderWatch, &pictureWatch}) {
        // The main loop lets go of the descriptor while the watch still holds it; once the watch
        // has stopped, the number could no longer be asked for.
        if (w->descriptor() >= 0) ofUnwatchDescriptor(w->descriptor());
        w->stop();
    }
    // The thread writes to listedSignal, so it must have ended before that descriptor is closed;
    // otherwise it could write to a closed or reused number.
    waitForListing();
    if (listedSignal >= 0) {
        ofUnwatchDescriptor(listedSignal);
        close(listedSignal);
    }
    listedSignal = -1;
}

void fileFollower::start(const std::vector<std::string>& shaderFiles, const std::string& picturesFolder) {
    stop();
    shaderNames.clear();
    for (const std::string& file : shaderFiles) shaderNames.push_back(ofFileNameOf(ofToDataPath(file)));
    if (!shaderFiles.empty() && shaderWatch.watch(ofFolderOf(ofToDataPath(shaderFiles.front()))))
        ofWatchDescriptor(shaderWatch.descriptor(), [this] { gatherShaders(ofGetElapsedTimeMillis()); });
    this->picturesFolder = picturesFolder;
    if (picturesFolder.empty() || !pictureWatch.watch(picturesFolder)) return;
    ofWatchDescriptor(pictureWatch.descriptor(), [this] { gatherPictures(ofGetElapsedTimeMillis()); });
    listedSignal = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (listedSignal >= 0)
        ofWatchDescriptor(listedSignal, [this] {
            uint64_t count = 0;
            if (read(listedSignal, &count, sizeof count) == sizeof count) ofRequestRedraw();
        });
}

void fileFollower::startListing() {
    // Assigning to a std::thread that is still joinable ends the process, so the previous one is
    // joined first.
    waitForListing();
    listing = true;
    // The thread gets its own copy of the folder name and fills a list nobody else sees; the lock
    // is held only while the finished pointer is handed over.
    lister = std::thread([this, folder = picturesFolder] {
        auto fresh = std::make_shared<dirFileList>();
        fresh->listFolder(folder);
        {
            std::lock_guard<std::mutex> hold(listedLock);
            listed = std::move(fresh);
        }
        // Signalled after the list is stored, so a loop woken by it finds the listing there.
        const uint64_t one = 1;
        if (listedSignal >= 0 && write(listedSignal, &one, sizeof one) != sizeof one) {
            // The main loop then learns of it at its next turn.
        }
    });
}

void fileFollower::waitForListing() {
    if (lister.joinable()) lister.join();
}

void fileFollower::gather(uint64_t now) {
    gatherShaders(now);
    gatherPictures(now);
}

void fileFollower::gatherShaders(uint64_t now) {
    const ofFolderWatch::changes changes = shaderWatch.read();
    // A watch that reports "everything" gives no names to rely on, so the shaders count as
    // changed.
    bool ours = changes.everything;
    for (const std::string& name : changes.names)
        ours = ours || std::find(shaderNames.begin(), shaderNames.end(), name) != shaderNames.end();
    if (!ours) return;
    // Every event puts the rebuild off again, until the files are still.
    shaderDueAt = now + shaderQuietMillis;
    ofRedrawAt(shaderDueAt);
}

void fileFollower::gatherPictures(uint64_t now) {
    const ofFolderWatch::changes changes = pictureWatch.read();
    if (!changes.any()) return;
    if (changes.everything) {
        // From here on single names add nothing; they are dropped and ignored until take starts
        // the next listing.
        everyPicture = true;
        changedPictures.clear();
    } else if (!everyPicture) {
        changedPictures.insert(changes.names.begin(), changes.names.end());
        if (changedPictures.size() > mostChangedNames) {
            everyPicture = true;
            changedPictures.clear();
        }
    }
    // The first event sets the time; later ones join it.
    if (listingDueAt == 0) {
        // With the last listing started at 900 and an event at 1000, the listing falls due at
        // max(1050, 1150) = 1150; after a longer pause only the 50 ms delay counts.
        listingDueAt = std::max(now + listingDelayMillis, listedAt + listingGapMillis);
        ofRedrawAt(listingDueAt);
    }
}

fileFollower::work fileFollower::take(uint64_t now) {
    work due;
    if (shaderDueAt != 0 && now >= shaderDueAt) {
        due.rebuildShader = true;
        shaderDueAt = 0;
    }
    if (listing) {
        std::shared_ptr<const dirFileList> complete;
        {
            std::lock_guard<std::mutex> hold(listedLock);
            // Swapping with an empty pointer hands each listing out once and leaves the slot free
            // for the next.
            complete.swap(listed);
        }
        if (complete) {
            // A short wait: the thread has already stored its result and has at most the signal
            // left to write.
            waitForListing();
            listing = false;
            due.relist = true;
            due.listing = std::move(complete);
            // These are the changes noted when this listing began, not those gathered since.
            due.everyPicture = listingEveryPicture;
            due.changedPictures.swap(listingChanged);
        }
    }
    // Events that came while a listing was read wait for the next one.
    if (!listing && listingDueAt != 0 && now >= listingDueAt) {
        // The changes are set aside before the thread starts. An event arriving during the read
        // goes into the emptied set and sets a new due time, so a change the read missed is
        // covered by the next listing. That one can start in the same take that hands this one
        // over, as listing has just been cleared.
        listingEveryPicture = everyPicture;
        listingChanged.swap(changedPictures);
        // The swap brought in the set's former contents, which must not count as new changes.
        changedPictures.clear();
        everyPicture = false;
        listingDueAt = 0;
        listedAt = now;
        startListing();
    }
    return due;
}
