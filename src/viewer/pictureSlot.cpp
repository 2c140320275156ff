// pictureSlot: the list, the lister, the picture and its path of one slot.
#include "pictureSlot.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <set>

#include "ofFileSignatures.h"
#include "ofPartialPicture.h"
#include "ofPathNames.h"
#include "ofPictureFile.h"
#include "ofReport.h"
#include "ofUtils.h"
#include "statusStrip.h"

namespace {

/// Names in messages are shortened to this.
constexpr size_t shownNameLength = 40;

// Whether a step may stop at `path`: a regular file (not a folder, a pipe
// or a device) whose first bytes do not say it is something else (a text
// file, a PDF, a video). Only those bytes are read; whether it decodes shows
// when it loads.
bool mayBePicture(const std::string& path) {
    unsigned char start[16];
    const size_t got = ofReadPictureFileStart(ofToDataPath(path), start, sizeof start);
    return got > 0 && ofWhatFileLooksLike(start, got).empty();
}

bool identify(const std::string& path, unsigned long long& device, unsigned long long& inode) {
    struct stat info;
    if (stat(ofToDataPath(path).c_str(), &info) != 0) return false;
    device = static_cast<unsigned long long>(info.st_dev);
    inode = static_cast<unsigned long long>(info.st_ino);
    return true;
}

}  // namespace

int pictureSlot::fillWith(const std::vector<std::string>& files, int index) {
    list.listFiles(files);
    list.selectIndex(index);
    load(list.selectedPath());
    return list.getSelectedIndex();
}

int pictureSlot::fill(const std::string& folder, int startIndex, const std::string& startFile) {
    const int count = folder.empty() ? 0 : list.listFolder(folder);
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
        awaited = loader->request(this, path, image.shownWholeWidth(), image.shownWholeHeight());
        awaitedPath = path;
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
    if (decoded.firstLookLevel > 0) {
        // Shown until the whole picture comes; the view fits it as it will
        // fit that.
        const bool shown = image.showPreview(decoded.picture.rows(), decoded.wholeWidth, decoded.wholeHeight,
                                             decoded.firstLookLevel);
        decoded.picture.reset();
        if (shown && refitted) refitted->fit();
        return shown;
    }
    awaited = 0;
    const bool streamed = uploading == decoded.ticket;
    uploading = 0;
    // An animation shows its first frame; the player shows the others.
    const ofPictureResult result =
        !decoded.result  ? decoded.result
        : decoded.frames ? image.loadRows(decoded.frames->frame(0))
        : streamed       ? image.endRows(decoded.picture.rows(), decoded.picture.rowsFromFile())
                         : image.loadRows(decoded.picture.rows(), decoded.picture.rowsFromFile());
    image.dropRows();
    decoded.picture.reset();
    // A picture that failed after its first look showed: the one before it
    // again, fitted again.
    if (!result && image.showsPreview()) {
        image.dropPreview();
        if (refitted) refitted->fit();
    }
    const bool shown = loaded(decoded.path, result, decoded.frames);
    decoded.frames.reset();
    if (std::function<void(bool)> done = std::move(awaitedDone)) done(shown);
    awaitedDone = nullptr;
    return true;
}

void pictureSlot::takeRows(const pictureLoader::comingRows& coming) {
    if (coming.slot != this || coming.ticket != awaited || !coming.memory || coming.rowsDone <= 0) return;
    // Making the textures of a picture of a new size holds the window for
    // longer than its first look takes to come: they wait for it.
    if (coming.firstLookComing && uploading != coming.ticket &&
        !image.rowsGoUpAtOnce(coming.rows.width, coming.rows.height, coming.rows.channels))
        return;
    if (uploading != coming.ticket) {
        image.dropRows();  // of a load this one took the place of
        uploading = coming.ticket;
    }
    image.addRows(coming.rows, coming.rowsDone);
}

bool pictureSlot::loaded(const std::string& path, const ofPictureResult& result, const ofAnimationPtr& loadedFrames) {
    if (result) {
        shownPath = path;
        frames = loadedFrames;
        vacatedRow = -1;
        if (!identify(path, shownDevice, shownInode)) shownDevice = shownInode = 0;
        if (refitted) refitted->fit();
        // A file that ends early shows as far as it decoded; it says so.
        if (image.shownRows() < int(image.getHeight())) {
            const std::string why = ofPartialReason("shown", image.shownRows(), int(image.getHeight()));
            ofReport(ofReportKind::message, OF_LOG_ERROR, path + ": " + why,
                     statusStrip::shortenMiddle(ofFileNameOf(path), shownNameLength) + ": " + why);
        }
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
    const int shownRow = list.getSelectedIndex();
    std::vector<std::string> before;  // the names above the shown one
    for (int i = 0; !shown.empty() && i < shownRow; ++i) before.push_back(list.entryName(i));
    const bool changed = list.relistFrom(listing);
    if (!shown.empty() && list.selectedName() != shown) {
        // Its follower now stands where as many of the names above it as
        // stay.
        std::set<std::string> now;
        for (int i = 0; i < list.entryCount(); ++i) now.insert(list.entryName(i));
        vacatedRow = 0;
        for (const std::string& name : before) vacatedRow += int(now.count(name));
        followShownFile(due);
    }
    if (lister && changed) {
        lister->selectedRow = list.getSelectedIndex();
        lister->lastClickRow = -1;
    }
    if (shown.empty() || list.selectedName() != shown) return changed;
    if (!due.everyPicture && !due.changedPictures.count(shown)) return changed;
    load(list.selectedPath());
    return true;
}

void pictureSlot::followShownFile(const fileFollower::work& due) {
    if (shownInode == 0) return;
    for (int i = 0; i < list.entryCount(); ++i) {
        if (!due.everyPicture && !due.changedPictures.count(list.entryName(i))) continue;
        unsigned long long device = 0, inode = 0;
        if (identify(list.entryPath(i), device, inode) && device == shownDevice && inode == shownInode) {
            list.selectIndex(i);
            shownPath = list.entryPath(i);
            vacatedRow = -1;
            return;
        }
    }
}

void pictureSlot::step(int direction) {
    if (!lister || !lister->fileList || direction == 0) return;
    const int count = lister->fileList->entryCount();
    if (count == 0) return;
    direction = direction > 0 ? 1 : -1;
    int from = lister->selectedRow;
    // The shown file went: its follower is the next one, the one before it
    // the previous one.
    if (vacatedRow >= 0 && list.getSelectedIndex() < 0) from = direction > 0 ? vacatedRow - 1 : vacatedRow;
    if (from < -1 || from > count) from = direction > 0 ? -1 : count;
    for (int tried = 0; tried < count; ++tried) {
        from = ((from + direction) % count + count) % count;
        if (from == lister->selectedRow && list.getSelectedIndex() >= 0) return;  // round to itself
        if (mayBePicture(lister->fileList->entryPath(from))) {
            lister->pickRow(from);
            return;
        }
    }
}

void pictureSlot::pickPath(const std::string& path) {
    for (int i = 0; lister && i < list.entryCount(); ++i)
        if (list.entryPath(i) == path) {
            lister->pickRow(i);
            return;
        }
    load(path);
}

std::string pictureSlot::fileName() const { return ofFileNameOf(shownPath); }
