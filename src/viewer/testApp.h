// The application: the base image drawn through the blend shader with the
// blend image on a second texture unit, the control panel beside it, and the
// start-up message over both.
#pragma once
#include <string>
#include <vector>

#include "animationPlayer.h"
#include "blendPass.h"
#include "dataLocation.h"
#include "fileFollower.h"
#include "messageOverlay.h"
#include "modeSheetView.h"
#include "ofFrameBuffer.h"
#include "ofMain.h"
#include "ofxControlPanel.h"
#include "pictureCopy.h"
#include "pictureExport.h"
#include "pictureLoader.h"
#include "pictureSlot.h"
#include "pictureView.h"
#include "scratchFolder.h"
#include "shaderProgram.h"
#include "statusStrip.h"

struct viewerKey;

class testApp : public ofBaseApp {
public:
    testApp() = default;
    ~testApp() override;
    testApp(const testApp&) = delete;
    testApp& operator=(const testApp&) = delete;

    void setup() override;
    void update() override;
    void draw() override;
    void keyDown(int key) override;
    void keyUp(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDrag(int x, int y, int button) override;
    void mouseDown(int x, int y, int button) override;
    void mouseUp() override;
    void mouseScrolled(int x, int y, int notches) override;
    void windowResized(int w, int h) override;
    // Files and pictures from other programs (testAppTransfers.cpp).
    bool dragHovering(int x, int y) override;
    void dragEnded() override;
    bool filesDropped(int x, int y, const std::vector<std::string>& uris) override;
    void dropFailed(const std::string& why) override;
    void clipboardReceived(const std::string& type, const std::string& data) override;
    void clipboardFailed(const std::string& why) override;

    /// Before setup: where the pictures and the settings file are, and the
    /// pictures named on the command line (absolute). None: the pictures
    /// folder's first two are shown. One: it is shown as it is (base and
    /// blend alike), the lists are its folder's. More: the lists hold
    /// exactly these, the first shown as it is, or with two the second as
    /// the blend.
    void startWith(const dataPlaces& where, const std::vector<std::string>& files);

    /// Where the base image is drawn at start, in window pixels: the
    /// picture area's corner with the panel in its place.
    static constexpr float baseX = 650, baseY = 10;
    /// The picture area now: the part of the window the panel leaves
    /// (pictureArea.h), from the panel's box as it shows and the window's
    /// size. Whatever is drawn in the picture area is placed by it.
    ofRectangle pictureArea() const;

    /// Builds the control panel (once, inside setup; tests call it to get
    /// the application's own panel): the container and its tab in the
    /// application's colours, the two thumbnails and file listers (filling
    /// both image slots on the way) and a slider or the blend-mode drop-down
    /// for each of blendControls, in its order, with the values of params.
    void buildPanel();
    /// The listener on the panel-wide event: a pick in "Base Chooser" or
    /// "Blend Chooser" loads the picked file into that slot; everything else
    /// arrives through pullParameters.
    void onPanelEvent(guiCallbackData& data);
    /// The path a file lister's event carries: its second value as text
    /// (a number written out when it is one); "" when there is none.
    static std::string pathFromValue(const guiCallbackData& data);
    /// Reads every blend control's value from the panel by its XML name into
    /// the values the next frame draws with.
    void pullParameters();

    // What tests and benchmarks look at.
    ofxControlPanel& controlPanel() { return panel; }
    /// The values the frames draw with (as the last update pulled them).
    const blendParams& parameters() const { return params; }
    pictureSlot& baseSlot() { return base; }
    pictureSlot& blendSlot() { return blend; }
    pictureExport& exports() { return exporter; }
    /// Off, every frame is drawn anew (tests compare both ways).
    void setFrameCache(bool enabled) { frameCacheEnabled = enabled; }
    /// Waits until every picture asked for is decoded, at most `timeoutMs`
    /// (tests and benchmarks); the next update shows them. Whether they are.
    bool waitForPictures(int timeoutMs) {
        return baseLoader.waitUntilDecoded(timeoutMs) && blendLoader.waitUntilDecoded(timeoutMs);
    }

private:
    // The key table names the keys' actions below.
    friend const std::vector<viewerKey>& viewerKeys();

    ofxControlPanel panel;
    /// Messages for the user, at the bottom of the picture area (before
    /// the slots, which tell theirs there).
    statusStrip status;
    /// Which part of the base picture shows, and how large.
    pictureView view;
    /// Every blend mode at once in the picture area, in place of the
    /// single picture (key g).
    modeSheetView sheet;
    pictureSlot base{&view}, blend;
    /// Decode each slot's pictures off the window's thread (from setup on),
    /// one thread a slot, so that a slow picture in one holds up no other.
    pictureLoader baseLoader, blendLoader;
    shaderProgram shader;
    blendParams params;
    messageOverlay overlay;
    dataPlaces places;
    /// The pictures named on the command line (see startWith).
    std::vector<std::string> startFiles;
    /// The lists hold the files named, not a folder's (until a folder is
    /// dropped).
    bool namedFilesListed = false;
    /// Whether the window shows one picture as it is: both slots hold the
    /// same file.
    bool onePictureShown() const;
    /// The base's steps take the blend along: both started with the same
    /// picture, or the blend was last picked to be the base's; not once a
    /// blend of its own is picked.
    bool blendFollows = false;
    /// The information line (key i): names, sizes, mode, zoom.
    bool infoShown = false;
    /// A checkerboard behind the picture's transparent pixels (key t).
    bool checkerboardShown = false;
    /// The blend-mode drop-down, for the keys.
    guiTypeTextDropDown* modeDropDown = nullptr;
    /// Writes what the window shows to a file (key 'e').
    pictureExport exporter;
    /// The files the viewer makes for itself (copies, pasted pictures).
    scratchFolder scratch;
    /// Puts what the window shows on the clipboard (Ctrl+C).
    pictureCopy copier;
    /// Where a drop lands: nowhere, the picture, a slot's column (its
    /// thumbnail and its list).
    enum class dropSpot { none, picture, base, blend };
    /// Where the drag that hovers now would drop (outlined), none between.
    dropSpot hovered = dropSpot::none;
    /// The slot the paste asked for last goes into, and the pasted file it
    /// shows (removed once it shows another).
    pictureSlot* pasteSlot = nullptr;
    std::string pastedFile[2];
    /// The thumbnails, for where their columns are.
    guiBaseObject* baseThumbnail = nullptr;
    guiBaseObject* blendThumbnail = nullptr;
    /// The clock of animated pictures (keys p , .), and the frames the
    /// slots' textures hold.
    animationPlayer player;
    int shownBaseFrame = 0, shownBlendFrame = 0;
    uint64_t frameDueAt = 0;  ///< the turn asked for the next frame; 0 for none
    bool frameCacheEnabled = true;
    /// Follows the shader files and the pictures folder while the program
    /// runs (started in setup).
    fileFollower follower;

    /// Every blend control's value as the panel holds it now.
    blendParams panelValues();
    /// What the follower has due now: the shader rebuilt (kept as it was
    /// when the new one fails), the lists made again with their selections
    /// kept by name, the shown pictures that changed loaded again.
    void followFiles();
    /// Follows the shader files and the pictures folder (again, after the
    /// folder changed).
    void followFolder();
    void rebuildShader();
    /// The save's or restore's outcome, in the status strip.
    void reportSettings(const std::string& path, bool saving, bool worked);
    /// A message for the person at the window: the status strip, and a
    /// line on standard error.
    void tellUser(const std::string& text, bool failure = false);
    /// The information line's text.
    std::string infoText();
    /// The start message's `lines` with a line saying what the window shows.
    std::vector<std::string> withShownLine(std::vector<std::string> lines);

    // What the keys do (see viewerKeys.h).
    void previousBase() { stepBase(-1); }
    void nextBase() { stepBase(1); }
    /// The base steps; while the blend holds the same picture it follows.
    void stepBase(int direction);
    void previousBlend() { blend.step(-1); }
    void nextBlend() { blend.step(1); }
    void previousMode() { stepMode(-1); }
    void nextMode() { stepMode(1); }
    void zoomIn() { view.zoomIn(); }
    void zoomOut() { view.zoomOut(); }
    void actualSize() { view.actualSize(); }
    void fitPicture() { view.fit(); }
    void toggleInfo() { infoShown = !infoShown; }
    void toggleFullScreen();
    void toggleCheckerboard() { checkerboardShown = !checkerboardShown; }
    /// Shift+arrows: the zoomed picture moved by a tenth of the area, the
    /// view going the arrow's way; false for any other key.
    bool panByKey(int key);
    void showKeys();
    /// The sheet of every mode in place of the single picture, or back.
    void toggleSheet() { sheet.toggle(); }
    /// Exports the blend the panel holds now of the two pictures, at the
    /// base's size: a PNG, or of an animation the blended animation as an
    /// animated WebP.
    void exportShown() { exportBlend(false); }
    /// The frame shown, as a PNG, of an animation too.
    void exportFrame() { exportBlend(true); }
    void exportBlend(bool frameOnly);
    void togglePlaying() { player.togglePause(ofGetElapsedTimeMillis()); }
    void previousFrame() { player.step(-1, ofGetElapsedTimeMillis()); }
    void nextFrame() { player.step(1, ofGetElapsedTimeMillis()); }
    /// Each slot showing its frame of the clock's time now, the next turn
    /// asked for when the next frame is due.
    void playFrames();
    /// The same picture onto the clipboard (of an animation, the frame shown).
    void copyShown();
    /// The clipboard's picture (or the file it names) as the base, or the
    /// blend.
    void pasteAsBase() { paste(base); }
    void pasteAsBlend() { paste(blend); }
    void paste(pictureSlot& slot);
    /// The two pictures as the renderer gets them (whole paths) with the
    /// values the panel holds now.
    exportPicture shownPicture();

    /// Where a drop at (x, y) lands, and that spot's box in window pixels.
    dropSpot dropSpotAt(float x, float y);
    ofRectangle dropBox(dropSpot spot);
    /// `path` (a file from anywhere) shown in `slot`.
    void showFile(pictureSlot& slot, const std::string& path);
    /// `folder` listed in both lists and followed, its first two shown.
    void showFolder(const std::string& folder);
    /// The hovered spot's outline.
    void drawDropOutline();
    /// The blend mode `step` modes on from the one the drop-down holds now
    /// (keys in one turn each step on from the one before), round the list.
    void stepMode(int step);
    /// Makes `mode` the blend mode as a pick in the drop-down makes it.
    void chooseMode(int mode);

    /// What a frame shows besides the panel's and the overlay's own state,
    /// which change only through input events.
    struct frameInputs {
        blendParams params;
        int width = 0, height = 0;
        bool overlayHidden = false;
        pictureView view;
        bool infoShown = false;
        modeSheetView sheet;
        bool checkerboardShown = false;
        std::string message;
        dropSpot hovered = dropSpot::none;
        int baseFrame = 0, blendFrame = 0;
        bool paused = false;
        bool operator==(const frameInputs& o) const;
    };

    /// Draws the frame, or puts the one kept at rest back.
    void drawOrPutBack();
    /// The frame itself: the blended picture, the panel, the overlay.
    void drawFrame();
    /// The next frames are drawn anew.
    void invalidateFrame();
    frameInputs currentInputs();

    ofFrameBuffer frameCache;
    frameInputs cachedInputs;
    bool frameCached = false;  ///< the cache holds the frame at rest
    int framesToRedraw = 2;
    bool anyFrameDrawn = false;
    /// Whether the driver has been through a copy into the cache and a
    /// put-back from it yet (its one-time set-up of each).
    bool cacheCopyUsed = false, cachePutBackUsed = false;
    bool cacheUnavailable = false;  ///< the driver refused the cache

    /// A drag that began on the picture, outside the panel, moves it.
    bool panning = false;
    int panX = 0, panY = 0;
};
