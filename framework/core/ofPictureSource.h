// Where the framework's image gets the pixels of a picture file from. The
// framework decodes nothing itself: a program that loads pictures by name
// installs a source at its start (the viewer and the renderer install their
// sandboxed decoder, pictures/client), and until one is installed every
// load by name is refused. So drawing code never starts a process, and a
// test that needs pictures decoded says so by installing one.
#pragma once
#include <functional>
#include <string>

#include "ofAnimation.h"
#include "ofPictureResult.h"
#include "ofPixelRows.h"

/// What a source hands a picture's pixels to, as they come.
struct ofPictureDelivery {
    /// While the pixels decode: the size and channels the header promises
    /// (the picture may still turn out otherwise, or fail). May be empty.
    std::function<void(int width, int height, int channels)> sized;
    /// For a picture decoded row by row, each time more rows are done:
    /// `rows` is the whole picture (all of it readable), of which rows
    /// `firstRow` to `endRow` - 1 are new; from row 0 on, in order. May be
    /// empty.
    std::function<void(const ofPixelRows& rows, int firstRow, int endRow)> rowsDone;
    /// Before `decoded`, for a file that ended early (from a source that
    /// accepts such files): how many rows from the top came from it; the
    /// rest are zero.
    std::function<void(int rowsFromFile)> partial;
    /// Once every row is decoded: the whole picture, readable until it
    /// returns. Called only for a picture that loaded.
    std::function<void(const ofPixelRows& rows)> decoded;
    /// When given, an animated picture comes whole, every frame of it,
    /// here instead of to `decoded` (a still one comes to `decoded` as
    /// ever); when empty, an animation comes as the still picture its file
    /// shows first.
    std::function<void(const ofAnimationPtr& frames)> animated;
};

class ofPictureSource {
public:
    virtual ~ofPictureSource() = default;
    /// Decodes the file at `path` (used as given) whose sides are at most
    /// `maxSide`, handing its pixels to `delivery`; loaded, or why not.
    virtual ofPictureResult load(const std::string& path, int maxSide, const ofPictureDelivery& delivery) = 0;
};

/// Installs the program's source (null: none), used from the thread that
/// loads images by name. Not owned: it lives as long as the program loads.
void ofSetPictureSource(ofPictureSource* source);
/// The installed source; null when none is.
ofPictureSource* ofGetPictureSource();
