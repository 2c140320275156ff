// pictureSlot: the list, the lister, the picture and its path of one slot.
#include "pictureSlot.h"

#include "ofReport.h"
#include "statusStrip.h"

namespace {

/// Names in messages are shortened to this.
constexpr size_t shownNameLength = 40;

// The last part of a path: the file's name.
std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int pictureSlot::fill(const std::string& folder, int startIndex, const std::string& startFile) {
    const int count = list.listFolder(folder);
    int row = startIndex;
    if (!startFile.empty()) {
        row = -1;
        const std::string name = fileNameOf(startFile);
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

void pictureSlot::load(const std::string& path) {
    // An empty folder has nothing to load: nothing to tell either.
    if (path.empty()) return;
    if (loader && loader->running()) {
        awaited = loader->request(this, path);
        return;
    }
    loaded(path, image.loadPicture(path));
}

bool pictureSlot::finish(pictureLoader::finished& decoded) {
    if (decoded.slot != this || decoded.ticket != awaited) return false;  // a later load was asked for
    awaited = 0;
    const ofPictureResult result = decoded.result ? image.loadRows(decoded.picture.rows()) : decoded.result;
    decoded.picture.reset();
    loaded(decoded.path, result);
    return true;
}

void pictureSlot::loaded(const std::string& path, const ofPictureResult& result) {
    if (result) {
        shownPath = path;
        if (refitted) refitted->fit();
        return;
    }
    // The window names the file shortened, standard error whole, the name
    // shown as text on one line, whatever it holds.
    ofReport(ofReportKind::message, OF_LOG_ERROR, "Could not load " + ofShownName(path) + ": " + result.text(),
             "Could not load " + statusStrip::shortenMiddle(ofShownName(fileNameOf(path)), shownNameLength) + ": " +
                 result.text());
}

bool pictureSlot::relist(const dirFileList& listing, const fileFollower::work& due) {
    const std::string shown = list.selectedName();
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

std::string pictureSlot::fileName() const { return fileNameOf(shownPath); }
