// testApp's side of the desktop's ways of moving pictures: files dragged from
// another program and dropped on the picture or on a slot's column, the
// blend copied to the clipboard (Ctrl+C), and a picture or a file pasted
// from it (Ctrl+V the base, Ctrl+Shift+V the blend). Pasted pixels are
// written to the private scratch folder and loaded from there, through the
// sandboxed decoder like any file.
#include <unistd.h>

#include <algorithm>

#include "droppedFiles.h"
#include "ofClipboard.h"
#include "ofReport.h"
#include "ofUriList.h"
#include "testApp.h"

namespace {

/// The outline of the spot a drag hovers over.
constexpr int outlineColour = 0x33CCFF;
constexpr float outlineWidth = 3;
/// URIs and names in messages are shortened to this.
constexpr size_t shownLength = 60;
/// The URIs of a pasted list looked at.
constexpr size_t maxPastedUris = 1000;

bool inside(const ofRectangle& r, float x, float y) {
    return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

ofRectangle unionOf(const ofRectangle& a, const ofRectangle& b) {
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return ofRectangle(left, top, right - left, bottom - top);
}

}  // namespace

testApp::dropSpot testApp::dropSpotAt(float x, float y) {
    // The panel's box as it shows (folded to its title bar or not); over it,
    // only a slot's column takes a drop.
    ofRectangle box = panel.boundsRect;
    if (panel.minimized) box.height = panel.titleBar.height;
    if (!panel.hidden && inside(box, x, y)) {
        if (panel.minimized) return dropSpot::none;
        if (inside(dropBox(dropSpot::base), x, y)) return dropSpot::base;
        if (inside(dropBox(dropSpot::blend), x, y)) return dropSpot::blend;
        return dropSpot::none;
    }
    return inside(view.area(), x, y) ? dropSpot::picture : dropSpot::none;
}

ofRectangle testApp::dropBox(dropSpot spot) {
    if (spot == dropSpot::picture) return view.area();
    if (spot == dropSpot::none || panel.tabs.empty()) return ofRectangle();
    // Elements lie in their tab's content, which lies in the container's.
    const guiTypePanel* tab = panel.tabs.front();
    auto onScreen = [&](const guiBaseObject* element) {
        if (!element) return ofRectangle();
        return ofRectangle(panel.hitRect.x + tab->hitRect.x + element->boundsRect.x,
                           panel.hitRect.y + tab->hitRect.y + element->boundsRect.y, element->boundsRect.width,
                           element->boundsRect.height);
    };
    const bool isBase = spot == dropSpot::base;
    return unionOf(onScreen(isBase ? baseThumbnail : blendThumbnail), onScreen((isBase ? base : blend).lister));
}

void testApp::drawDropOutline() {
    if (hovered == dropSpot::none) return;
    const ofRectangle box = dropBox(hovered);
    ofPushStyle();
    ofNoFill();
    ofSetHexColor(outlineColour);
    ofSetLineWidth(outlineWidth);
    // Inside the box: a line is centred on its path.
    const float in = outlineWidth / 2;
    ofRect(box.x + in, box.y + in, box.width - outlineWidth, box.height - outlineWidth);
    ofPopStyle();
}

bool testApp::dragHovering(int x, int y) {
    const dropSpot spot = dropSpotAt(float(x), float(y));
    if (spot != hovered) invalidateFrame();
    hovered = spot;
    return spot != dropSpot::none;
}

void testApp::dragEnded() {
    if (hovered != dropSpot::none) invalidateFrame();
    hovered = dropSpot::none;
}

bool testApp::filesDropped(int x, int y, const std::vector<std::string>& uris) {
    invalidateFrame();
    const dropSpot spot = dropSpotAt(float(x), float(y));
    const droppedFiles dropped = readDroppedUris(uris);
    if (!dropped.refused.empty()) {
        const std::string refusal = "Not opened: only files of this computer can be dropped, not ";
        ofReport(ofReportKind::message, OF_LOG_ERROR, refusal + ofShownName(dropped.refused),
                 refusal + statusStrip::shortenMiddle(ofShownName(dropped.refused), shownLength));
    }
    if (!dropped.folder.empty()) {
        showFolder(dropped.folder);
    } else if (dropped.files.size() >= 2) {
        // Two at once: the base and the blend, wherever they land.
        showFile(base, dropped.files[0]);
        showFile(blend, dropped.files[1]);
        if (dropped.files.size() > 2)
            tellUser("Only the first two of the files dropped are shown");
    } else if (dropped.files.size() == 1) {
        showFile(spot == dropSpot::blend ? blend : base, dropped.files[0]);
    }
    return !dropped.folder.empty() || !dropped.files.empty();
}

void testApp::dropFailed(const std::string& why) {
    invalidateFrame();
    tellUser("Nothing dropped: " + why, true);
}

void testApp::showFile(pictureSlot& slot, const std::string& path) { slot.show(path, places.imagesFolder); }

void testApp::showFolder(const std::string& folder) {
    places.imagesFolder = folder.back() == '/' ? folder : folder + "/";
    namedFilesListed = false;
    followFolder();
    const int baseRow = base.fill(places.imagesFolder, 0, "");
    base.attach(base.lister, baseRow);
    const int blendRow = blend.fill(places.imagesFolder, baseRow == 1 ? 0 : 1, "");
    blend.attach(blend.lister, blendRow);
    for (pictureSlot* slot : {&base, &blend}) {
        if (!slot->lister) continue;
        slot->lister->lastClickRow = -1;
        slot->lister->scrollPosition = 0;
    }
    ofReport(ofReportKind::message, OF_LOG_NOTICE, "Showing the pictures of " + ofShownName(folder),
             "Showing the pictures of " + statusStrip::shortenMiddle(ofShownName(folder), shownLength));
}

void testApp::copyShown() {
    copier.request(shownPicture(), int(base.image.getWidth()), int(base.image.getHeight()));
}

void testApp::paste(pictureSlot& slot) {
    pasteSlot = &slot;
    if (!ofRequestClipboard({"image/png", "text/uri-list"})) tellUser("Nothing pasted: there is no clipboard", true);
}

void testApp::clipboardReceived(const std::string& type, const std::string& data) {
    invalidateFrame();
    if (!pasteSlot) return;
    pictureSlot& slot = *pasteSlot;
    pasteSlot = nullptr;
    const char* slotName = &slot == &base ? "base" : "blend";
    if (type == "text/uri-list") {
        const droppedFiles named = readDroppedUris(ofParseUriList(data, maxPastedUris));
        if (!named.folder.empty()) return showFolder(named.folder);
        if (named.files.empty()) {
            tellUser("Nothing pasted: the clipboard names no file of this computer", true);
            return;
        }
        showFile(slot, named.files.front());
        return;
    }
    std::string error;
    const std::string file = scratch.write("clipboard", ".png", data, error);
    if (file.empty()) {
        tellUser("Nothing pasted: " + error, true);
        return;
    }
    // The file stays while it is shown: an export reads it again. It shows
    // once decoded, beside the window.
    const int which = &slot == &base ? 0 : 1;
    slot.show(file, places.imagesFolder, [this, which, file, slotName](bool shown) {
        std::string& previous = pastedFile[which];
        if (!shown) {
            unlink(file.c_str());
            return;
        }
        if (!previous.empty()) unlink(previous.c_str());
        previous = file;
        tellUser(std::string("Pasted the clipboard's picture as the ") + slotName);
    });
}

void testApp::clipboardFailed(const std::string& why) {
    invalidateFrame();
    pasteSlot = nullptr;
    tellUser("Nothing pasted from " + why, true);
}
