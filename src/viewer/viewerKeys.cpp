// The table of keys.
#include "viewerKeys.h"

#include <algorithm>

#include "ofBaseApp.h"
#include "testApp.h"

namespace {

constexpr int escapeKey = 27;
constexpr size_t nameColumn = 16;

}  // namespace

const std::vector<viewerKey>& viewerKeys() {
    static const std::vector<viewerKey> table = {
        {{OF_KEY_LEFT}, "Left", "previous base picture in its list (both, while they are one)", &testApp::previousBase},
        {{OF_KEY_RIGHT}, "Right", "next base picture", &testApp::nextBase},
        {{OF_KEY_UP}, "Up", "previous blend picture", &testApp::previousBlend},
        {{OF_KEY_DOWN}, "Down", "next blend picture", &testApp::nextBlend},
        {{'['}, "[", "previous blend mode", &testApp::previousMode},
        {{']'}, "]", "next blend mode", &testApp::nextMode},
        {{'+', '='}, "+", "zoom in (the wheel over the picture too)", &testApp::zoomIn},
        {{'-', '_'}, "-", "zoom out", &testApp::zoomOut},
        {{'1'}, "1", "actual size", &testApp::actualSize},
        {{'0', 'f'}, "0 or f", "the whole picture", &testApp::fitPicture},
        {{'g'}, "g", "every blend mode at once (a click chooses one), or back", &testApp::toggleSheet},
        {{'e'}, "e", "export: the blend, the sheet (PNG), or an animation (WebP)", &testApp::exportShown},
        {{'E'}, "Shift+e", "export the frame shown to a PNG", &testApp::exportFrame},
        {{'p'}, "p", "pause or play animated pictures", &testApp::togglePlaying},
        {{','}, ",", "paused: the frame before", &testApp::previousFrame},
        {{'.'}, ".", "paused: the frame after", &testApp::nextFrame},
        {{ofControlKey('c')}, "Ctrl+C", "copy the blend, at the picture's own size", &testApp::copyShown},
        {{ofControlKey('v')}, "Ctrl+V", "paste a picture (or a file) as the base", &testApp::pasteAsBase},
        {{ofShiftControlKey('v')}, "Ctrl+Shift+V", "paste it as the blend", &testApp::pasteAsBlend},
        {{'i'}, "i", "information line on or off", &testApp::toggleInfo},
        {{'t'}, "t", "checkerboard behind transparent pixels on or off", &testApp::toggleCheckerboard},
        {{OF_KEY_F11}, "F11", "full screen on or off", &testApp::toggleFullScreen},
        {{OF_KEY_F1, '?'}, "F1 or ?", "this list", &testApp::showKeys},
        {{}, "drag", "moves a picture larger than its area", nullptr},
        {{}, "Shift+arrows", "move it by a tenth of the area", nullptr},
        {{}, "drop files", "on the picture or a list: base, blend, both, a folder", nullptr},
        {{escapeKey}, "Escape", "quits", nullptr},
    };
    return table;
}

const viewerKey* findViewerKey(int key) {
    for (const viewerKey& row : viewerKeys()) {
        // The action is tested first, so a row that only explains is passed over even when it
        // lists a key: 27 is in Escape's row, yet gives null here. Codes must match exactly ('f'
        // finds a row, 'F' does not), and a code listed in two rows would run the earlier one.
        if (row.action && std::find(row.keys.begin(), row.keys.end(), key) != row.keys.end()) return &row;
    }
    return nullptr;
}

std::vector<std::string> keyListLines() {
    std::vector<std::string> lines = {"Keys:"};
    for (const viewerKey& row : viewerKeys()) {
        std::string name = row.name;
        // Pads with spaces so the descriptions line up: "Left" grows from 4 characters to 16. A
        // name of 16 or more would get one space instead, keeping it apart from its description
        // and never cut short.
        name.resize(std::max(name.size() + 1, nameColumn), ' ');
        lines.push_back("  " + name + row.what);
    }
    lines.push_back("");
    return lines;
}
