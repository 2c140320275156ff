#include "testApp.h"

#include "blendControls.h"
#include "blendModeNames.h"
#include "guiStateColor.h"
#include "ofLog.h"
#include "ofPictureRefusal.h"

namespace {

constexpr int thumbnailSize = 150;
constexpr int listerWidth = 150, listerHeight = 300;

// A picture that fails to load keeps its slot's previous one, unreported;
// but when no decoder can run, no picture ever will, so that is said (once).
void loadInto(ofImage& image, const std::string& path) {
    static bool told = false;
    if (image.load(path) || told || !ofIsDecoderUnavailable(image.getLoadError())) return;
    told = true;
    ofLog(OF_LOG_ERROR, image.getLoadError());
}

}  // namespace

void testApp::setup() {
    ofPrintLine("WARNING: this program may take a while to load");
    ofBackground(127, 127, 127);
    ofSetWindowTitle("Quorvane by Telmari");
    ofSetFrameRate(30);
    ofSetVerticalSync(true);
    params = blendParams();
    overlay.setup();
    overlay.dimBackground = true;
    buildPanel();
    shader.load("shaders/myShader");
}

// The panel's elements copy the global default colours when they are made,
// so the defaults change between the container, its tab and the controls.
void testApp::buildPanel() {
    defaultBackground.setBothColors(0, 0, 0, 200);
    defaultLabel.setBothColors(255, 0, 128, 255);
    defaultForeground.setBothColors(64, 64, 64, 255);
    panel.setup("Quorvane", 10, 10, 570, float(ofGetHeight() - 40));
    defaultBackground.setBothColors(0, 0, 0, 50);
    panel.addTab("Shader settings", 3, false);
    defaultBackground.setBothColors(255, 255, 255, 10);
    panel.setTargetTab(0);
    panel.setTargetColumn(0);
    panel.addDrawableElement("Base Texture", baseImage, thumbnailSize, thumbnailSize);
    fillSlot(baseList, 0, baseImage);
    // The highlighted rows match the entries the two slots were filled from.
    if (guiTypeFileLister* lister = panel.addFileListerElement("Base Chooser", baseList, listerWidth, listerHeight))
        lister->selectedRow = 0;

    panel.setTargetColumn(1);
    panel.addDrawableElement("Blend Texture", blendImage, thumbnailSize, thumbnailSize);
    fillSlot(blendList, 1, blendImage);
    if (guiTypeFileLister* lister = panel.addFileListerElement("Blend Chooser", blendList, listerWidth, listerHeight))
        lister->selectedRow = 1;

    panel.setTargetColumn(2);
    for (const blendControl& row : blendControls) {
        if (row.number) panel.addSliderElement(row.label, row.xmlName, params.*row.number, row.low, row.high, false);
        else panel.addDropDownElement(row.label, row.xmlName, params.*row.choice, blendModeNames);
    }

    panel.createSettingsFolder = places.settingsFolderMadeOnSave;
    panel.loadSettings(places.settingsFile);
    panel.connectEvents();
    panel.enableEvents();
    // Added last, so that nothing announced while the panel was built and
    // its settings restored reaches the application; restored values come
    // through pullParameters.
    ofAddListener(panel.elementEvent, this, &testApp::onPanelEvent);
}

void testApp::onPanelEvent(guiCallbackData& data) {
    // A failed load keeps the slot's previous picture; nothing to report.
    if (data.elementName == "Base Chooser") loadInto(baseImage, pathFromValue(data));
    else if (data.elementName == "Blend Chooser") loadInto(blendImage, pathFromValue(data));
}

std::string testApp::pathFromValue(const guiCallbackData& data) {
    if (data.values.size() < 2) return "";
    const guiCallbackValue& value = data.values[1];
    if (value.kind == guiValueText) return value.textValue;
    if (value.kind == guiValueFloat) return ofToString(value.floatValue, 7);
    return ofToString(value.intValue);
}

void testApp::pullParameters() {
    for (const blendControl& row : blendControls) {
        if (row.number) params.*row.number = panel.lookupFloat(row.xmlName, 0);
        else params.*row.choice = panel.lookupInt(row.xmlName, 0);
    }
}

void testApp::fillSlot(dirFileList& list, int startIndex, ofImage& image) {
    list.listFolder(places.imagesFolder);
    list.selectIndex(startIndex);
    loadInto(image, list.selectedPath());
}

// Values changed by this turn's mouse handling reach the shader next turn.
void testApp::update() {
    pullParameters();
    panel.update();
}

// A frame at rest shows what the last drawn one showed. Frames are drawn
// while something may be changing (after an input event, or a change of the
// shader's values or of the window's size); the first frame drawn at rest is
// kept in the frame cache, and the turns after it put that copy back. On a
// software renderer that is most of a frame's work saved, and a copy shows
// exactly the pixels drawn.
//
// Such a driver builds the code of a copy and of a put-back the first time
// each is used, tens of milliseconds apiece on a cold shader cache. Neither
// may make a frame late, nor lengthen the start: the copy is first taken
// (and thrown away) in the frame after the first, which follows the long
// start-up frame at once, and the first copy kept is put back once right
// away, in the frame that drew it (the same pixels), instead of in the next
// turn, which would then come late.
void testApp::draw() {
    const frameInputs inputs = currentInputs();
    const bool changing = framesToRedraw > 0 || !(inputs == cachedInputs);
    if (!frameCacheEnabled || changing || !frameCached) {
        drawFrame();
        frameCached = false;
        cachedInputs = inputs;
        if (framesToRedraw > 0) --framesToRedraw;
        const bool firstFrame = !anyFrameDrawn;
        anyFrameDrawn = true;
        if (!frameCacheEnabled || firstFrame || (changing && cacheCopyUsed)) return;
        if (!frameCache.allocate(ofGetWidth(), ofGetHeight())) return;
        frameCache.copyFromTarget();
        cacheCopyUsed = true;
        if (changing) return;
        if (!cachePutBackUsed) {
            frameCache.copyToTarget();
            cachePutBackUsed = true;
        }
        frameCached = true;
        return;
    }
    frameCache.copyToTarget();
}

void testApp::drawFrame() {
    drawBlendPass(shader, baseImage, blendImage, params, baseX, baseY);
    ofSetLineWidth(2);
    ofDisableSmoothing();
    panel.draw();
    overlay.draw();
}

void testApp::invalidateFrame() {
    // The panel lays itself out in the update after an event; two fresh
    // frames cover whatever settles a turn late.
    framesToRedraw = 2;
}

testApp::frameInputs testApp::currentInputs() {
    frameInputs inputs;
    inputs.params = params;
    inputs.width = ofGetWidth();
    inputs.height = ofGetHeight();
    inputs.overlayHidden = overlay.hidden;
    return inputs;
}

bool testApp::frameInputs::operator==(const frameInputs& o) const {
    return params == o.params && width == o.width && height == o.height && overlayHidden == o.overlayHidden;
}

void testApp::keyDown(int) {
    invalidateFrame();
    overlay.hide();
}
void testApp::keyUp(int) {}
void testApp::mouseMoved(int, int) {}
void testApp::windowResized(int, int) { invalidateFrame(); }

void testApp::mouseDrag(int x, int y, int button) {
    invalidateFrame();
    panel.mouseDragged(float(x), float(y), button);
}
void testApp::mouseDown(int x, int y, int button) {
    invalidateFrame();
    panel.mousePressed(float(x), float(y), button);
}
void testApp::mouseUp() {
    invalidateFrame();
    panel.mouseReleased();
}
