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

bool pictureSlot::load(const std::string& path) {
    ofAnimationPtr loadedFrames;
    const ofPictureResult loaded = image.loadPicture(path, &loadedFrames);
    if (loaded) {
        shownPath = path;
        frames = loadedFrames;
        if (refitted) refitted->fit();
        return true;
    }
    // An empty folder has nothing to load: nothing to tell either. The
    // window names the file shortened, standard error whole.
    if (path.empty()) return false;
    ofReport(ofReportKind::message, OF_LOG_ERROR, "Could not load " + path + ": " + loaded.text(),
             "Could not load " + statusStrip::shortenMiddle(ofFileNameOf(path), shownNameLength) + ": " + loaded.text());
    return false;
}

bool pictureSlot::show(const std::string& path, const std::string& folder) {
    if (!load(path)) return false;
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
    return true;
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
