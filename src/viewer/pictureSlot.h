// pictureSlot: one of the viewer's two pictures, the base or the blend. It
// holds the list of the pictures folder the picture is picked from, the
// panel's file lister that shows that list, the picture itself and the file
// it came from, and does what is done to one slot: filled at start, listed
// again when the folder changes, loaded from a pick, stepped by a key. A
// picture that does not load leaves the previous one in place and is told
// in the status strip.
#pragma once
#include <string>

#include "dirFileList.h"
#include "fileFollower.h"
#include "guiTypeFileLister.h"
#include "ofImage.h"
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

    /// Lists `folder` (with its trailing "/"), selects `startFile`'s row
    /// (or `startIndex` when no start file is named) and loads the selected
    /// file; a start file the list does not hold is loaded as it is. The
    /// row to highlight, -1 for none.
    int fill(const std::string& folder, int startIndex, const std::string& startFile);
    /// Takes the panel's lister of the list, highlighting `row`.
    void attach(guiTypeFileLister* listerOfList, int row);
    /// Loads `path`; on success it is the shown path. A failure keeps the
    /// previous picture and its path and is told with the file's name and
    /// the reason (an empty path, as an empty folder gives, silently).
    bool load(const std::string& path);
    /// Loads `path`, a file from anywhere (dropped, pasted); on success the
    /// lister marks its row when `folder` (the one listed) holds it, else
    /// none. The same failure rule as load.
    bool show(const std::string& path, const std::string& folder);
    /// Takes `listing`, the folder as it is now, keeping the selection on
    /// the same name; the shown picture is loaded again when `due` says its
    /// file changed. The picture stays shown when its file goes; the list
    /// then marks no row, and rows move with the files, so a first click's
    /// mark means nothing now. True when anything shown changed.
    bool relist(const dirFileList& listing, const fileFollower::work& due);
    /// Picks the row `rows` rows from the lister's highlighted one, as a
    /// double click picks it (nothing past either end).
    void step(int rows);
    /// The shown file's name, without its folder.
    std::string fileName() const;

private:
    pictureView* refitted;
};
