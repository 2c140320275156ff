// The application: the base image drawn through the blend shader with the
// blend image on a second texture unit, the control panel beside it, and the
// start-up message over both.
#pragma once
#include <string>

#include "blendPass.h"
#include "dataLocation.h"
#include "dirFileList.h"
#include "messageOverlay.h"
#include "ofFrameBuffer.h"
#include "ofMain.h"
#include "ofxControlPanel.h"
#include "pictureExport.h"
#include "shaderProgram.h"

class testApp : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;
    void keyDown(int key) override;
    void keyUp(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDrag(int x, int y, int button) override;
    void mouseDown(int x, int y, int button) override;
    void mouseUp() override;
    void windowResized(int w, int h) override;

    ofxControlPanel panel;
    dirFileList baseList, blendList;
    ofImage baseImage, blendImage;
    shaderProgram shader;
    blendParams params;
    messageOverlay overlay;
    /// Where the pictures and the settings file are; set before setup.
    dataPlaces places;
    /// Pictures named on the command line, shown at start instead of the
    /// list's first two (absolute); set before setup, "" for none.
    std::string startBase, startBlend;
    /// The files the two slots show (as given to load); "" before one loaded.
    std::string basePath, blendPath;
    /// Writes what the window shows to a file (key 'e').
    pictureExport exporter;
    /// Exports the current blend of the two pictures at the base's size.
    void exportShown();

    /// Off, every frame is drawn anew (tests compare both ways).
    bool frameCacheEnabled = true;

    /// Where the base image is drawn, in window pixels.
    static constexpr float baseX = 650, baseY = 10;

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
    /// Reads every blend control's value from the panel by its XML name.
    void pullParameters();

private:
    /// What a frame shows besides the panel's and the overlay's own state,
    /// which change only through input events.
    struct frameInputs {
        blendParams params;
        int width = 0, height = 0;
        bool overlayHidden = false;
        bool operator==(const frameInputs& o) const;
    };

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

    /// Lists the pictures folder into `list`, selects `startFile`'s row (or
    /// `startIndex` when there is no such file) and loads the selected file
    /// into `image`; a `startFile` the list does not hold is loaded as it
    /// is. Returns the row to highlight, -1 for none.
    int fillSlot(dirFileList& list, int startIndex, const std::string& startFile, ofImage& image,
                 std::string& shownPath);
    /// Loads `path` into `image`; on success `shownPath` becomes it (a
    /// failed load keeps the slot's previous picture and its path).
    static void loadSlot(ofImage& image, std::string& shownPath, const std::string& path);
};
