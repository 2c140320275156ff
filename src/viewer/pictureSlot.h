// pictureSlot: one of the viewer's two pictures, the base or the blend. It
// holds the list of the pictures folder the picture is picked from, the
// panel's file lister that shows that list, the picture itself and the file
// it came from, and does what is done to one slot: filled at start, listed
// again when the folder changes, loaded from a pick, stepped by a key. A
// picture that does not load leaves the previous one in place and is told
// in the status strip. With a loader (the running viewer's), a picture
// decodes on the loader's thread and shows once it is done, so the window
// never waits for it; without one (the tests that only build the panel), it
// loads at once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dirFileList.h"
#include "fileFollower.h"
#include "guiTypeFileLister.h"
#include "ofImage.h"
#include "pictureLoader.h"
#include "pictureView.h"

class pictureSlot {
public:
    /// `refitted`, when given, starts again at the whole picture whenever a
    /// picture loads (the base's view).
    explicit pictureSlot(pictureView* refitted = nullptr) : refitted(refitted) {}
    pictureSlot(const pictureSlot&) = delete;
    pictureSlot& operator=(const pictureSlot&) = delete;

    dirFileList list;
    /// The panel's lister of `list`; null until the panel has one.
    guiTypeFileLister* lister = nullptr;
    ofImage image;
    /// An animated picture's frames (the image shows one of them); null for
    /// a still picture.
    ofAnimationPtr frames;
    /// The file the picture came from (as given to load); "" before one loaded.
    std::string shownPath;
    /// Where pictures decode; null: at once, on the calling thread.
    pictureLoader* loader = nullptr;

    /// Lists `folder` (with its trailing "/"), selects `startFile`'s row
    /// (or `startIndex` when no start file is named) and loads the selected
    /// file; a start file the list does not hold is loaded as it is. The
    /// row to highlight, -1 for none.
    int fill(const std::string& folder, int startIndex, const std::string& startFile);
    /// Lists exactly `files`, selects row `index` and loads it; the row.
    int fillWith(const std::vector<std::string>& files, int index);
    /// Takes the panel's lister of the list, highlighting `row`.
    void attach(guiTypeFileLister* listerOfList, int row);
    /// Loads `path`; on success it is the shown path. A failure keeps the
    /// previous picture and its path and is told with the file's name and
    /// the reason (an empty path, as an empty folder gives, silently). With
    /// a loader the picture is asked for and shows once finish() takes it.
    /// `done`, when given, hears whether it showed, once: when it is shown
    /// or told, or (false) when a later load takes its place first.
    void load(const std::string& path, std::function<void(bool shown)> done = {});
    /// Loads `path`, a file from anywhere (dropped, pasted); once it shows,
    /// the lister marks its row when `folder` (the one listed) holds it, else
    /// none. The same failure rule and `done` as load.
    void show(const std::string& path, const std::string& folder, std::function<void(bool shown)> done = {});
    /// Takes a decode the loader finished: uploads it when it is this
    /// slot's latest (one asked for before a later load is dropped), or
    /// tells why it did not load. True when the slot's picture or message
    /// changed.
    bool finish(pictureLoader::finished& decoded);
    /// Uploads the rows done so far of the picture the loader decodes, when
    /// it is this slot's latest: the picture shows once finish takes it
    /// whole, with only its last strip left to go up then.
    void takeRows(const pictureLoader::comingRows& coming);
    /// Takes `listing`, the folder as it is now, keeping the selection on
    /// the same name; the shown picture is loaded again when `due` says its
    /// file changed. The picture stays shown when its file goes; the list
    /// then marks no row, and rows move with the files, so a first click's
    /// mark means nothing now. True when anything shown changed.
    bool relist(const dirFileList& listing, const fileFollower::work& due);
    /// Picks the next picture `direction` (+1 or -1) from the lister's
    /// highlighted row (or from where the shown file was, when it went), as
    /// a double click picks it: folders and files whose first bytes say they
    /// are no picture are passed over, and past either end the list goes
    /// round. Nothing when the list holds no other picture.
    void step(int direction);
    /// Picks the row whose path is `path`, as a double click picks it; when
    /// the list has none, loads `path` as it is.
    void pickPath(const std::string& path);
    /// Whether no picture was shown yet and one is decoding for it.
    bool firstPictureComing() const { return awaited != 0 && shownPath.empty(); }
    /// The picture the slot shows, or the one it will show once it is
    /// decoded: the path of the latest load asked for while it decodes.
    const std::string& pathShownOrComing() const { return awaited != 0 ? awaitedPath : shownPath; }
    /// The shown file's name, without its folder.
    std::string fileName() const;

private:
    /// After a relist: the shown file gone, where a step goes on from, or
    /// renamed, its new row (found by the file itself, not its name).
    void followShownFile(const fileFollower::work& due);
    /// What comes of a load of `path` (with its frames when it is an
    /// animation): shown (true), or told.
    bool loaded(const std::string& path, const ofPictureResult& result, const ofAnimationPtr& loadedFrames);

    /// Marks the lister's row of `path` when `folder` holds it, else none.
    void markRowOf(const std::string& path, const std::string& folder);

    uint64_t awaited = 0;  ///< the loader's ticket of the latest load asked for
    uint64_t uploading = 0;  ///< the ticket whose rows go up to `image` as they come
    std::string awaitedPath;  ///< the path it is for
    std::function<void(bool)> awaitedDone;  ///< what hears of it
    pictureView* refitted;
    /// The shown file itself (device and inode), to know it again under
    /// another name; 0 when unknown.
    unsigned long long shownDevice = 0, shownInode = 0;
    /// Where the shown file was, once it went from the list: the row of the
    /// entry that followed it, which the next step goes to. -1 otherwise.
    int vacatedRow = -1;
};
