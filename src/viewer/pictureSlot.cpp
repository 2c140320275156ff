// pictureSlot: the list, the lister, the picture and its path of one slot.
#include "pictureSlot.h"

#include <limits.h>
#include <stdlib.h>

#include "ofPathNames.h"
#include "ofReport.h"
#include "ofUtils.h"
#include "statusStrip.h"

namespace {

/// Names in messages are shortened to this.
constexpr size_t shownNameLength = 40;

}  // namespace

int pictureSlot::fill(const std::string& folder, int startIndex, const std::string& startFile) {
    const int count = list.listFolder(folder);
    int row = startIndex;
    if (!startFile.empty()) {
        row = -1;
        const std::string name = ofFileNameOf(startFile);
        if (startFile == folder + name)
            for (int i = 0; i < count && row < 0; ++i)
                if (list.entryName(i) == name) row = i;
        if (row < 0) {
            load(startFile);
            return -1;
        }
    }
    list.selectIndex(row);
    load(list.selectedPath());
    return row;
}

void pictureSlot::attach(guiTypeFileLister* listerOfList, int row) {
    lister = listerOfList;
    if (lister) lister->selectedRow = row;
}

void pictureSlot::load(const std::string& path, std::function<void(bool)> done) {
    // One waiting before hears that it will not show.
    if (std::function<void(bool)> before = std::move(awaitedDone)) before(false);
    awaitedDone = nullptr;
    // An empty folder has nothing to load: nothing to tell either.
    if (path.empty()) {
        if (done) done(false);
        return;
    }
    if (loader && loader->running()) {
        awaited = loader->request(this, path);
        awaitedDone = std::move(done);
        return;
    }
    ofAnimationPtr loadedFrames;
    const ofPictureResult result = image.loadPicture(path, &loadedFrames);
    const bool shown = loaded(path, result, loadedFrames);
    if (done) done(shown);
}

bool pictureSlot::finish(pictureLoader::finished& decoded) {
    if (decoded.slot != this || decoded.ticket != awaited) return false;  // a later load was asked for
    awaited = 0;
    // An animation shows its first frame; the player shows the others.
    const ofPictureResult result =
        !decoded.result ? decoded.result
        : decoded.frames ? image.loadRows(decoded.frames->frame(0))
                         : image.loadRows(decoded.picture.rows());
    decoded.picture.reset();
    const bool shown = loaded(decoded.path, result, decoded.frames);
    decoded.frames.reset();
    if (std::function<void(bool)> done = std::move(awaitedDone)) done(shown);
    awaitedDone = nullptr;
    return true;
}

bool pictureSlot::loaded(const std::string& path, const ofPictureResult& result, const ofAnimationPtr& loadedFrames) {
    if (result) {
        shownPath = path;
        frames = loadedFrames;
        if (refitted) refitted->fit();
        return true;
    }
    // The window names the file shortened, standard error whole, the name
    // shown as text on one line, whatever it holds.
    ofReport(ofReportKind::message, OF_LOG_ERROR, "Could not load " + ofShownName(path) + ": " + result.text(),
             "Could not load " + statusStrip::shortenMiddle(ofShownName(ofFileNameOf(path)), shownNameLength) + ": " +
                 result.text());
    return false;
}

void pictureSlot::show(const std::string& path, const std::string& folder, std::function<void(bool)> done) {
    load(path, [this, path, folder, done](bool shown) {
        if (shown) markRowOf(path, folder);
        if (done) done(shown);
    });
}

void pictureSlot::markRowOf(const std::string& path, const std::string& folder) {
    // The same folder under any name (a relative one, a link).
    auto real = [](const std::string& name) {
        char resolved[PATH_MAX];
        return realpath(ofToDataPath(name).c_str(), resolved) ? std::string(resolved) : std::string();
    };
    const std::string fileFolder = real(ofFolderOf(path));
    int row = -1;
    if (!fileFolder.empty() && fileFolder == real(folder))
        for (int i = 0; i < list.entryCount() && row < 0; ++i)
            if (list.entryName(i) == ofFileNameOf(path)) row = i;
    if (row >= 0) list.selectIndex(row);
    if (lister) {
        lister->selectedRow = row;
        lister->lastClickRow = -1;
    }
}

bool pictureSlot::relist(const dirFileList& listing, const fileFollower::work& due) {
    // Reloaded below only when the picture shown is the list's selected
    // one (not a file dropped from elsewhere).
    const std::string shown = list.selectedPath() == shownPath ? list.selectedName() : "";
    const bool changed = list.relistFrom(listing);
    if (lister && changed) {
        lister->selectedRow = list.getSelectedIndex();
        lister->lastClickRow = -1;
    }
    if (shown.empty() || list.selectedName() != shown) return changed;
    if (!due.everyPicture && !due.changedPictures.count(shown)) return changed;
    load(list.selectedPath());
    return true;
}

void pictureSlot::step(int rows) {
    if (!lister || !lister->fileList) return;
    const int row = lister->selectedRow + rows;
    if (row < 0 || row >= lister->fileList->entryCount()) return;
    lister->pickRow(row);
}

std::string pictureSlot::fileName() const { return ofFileNameOf(shownPath); }
