#include "testApp.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "blendControls.h"
#include "blendModeNames.h"
#include "checkerboard.h"
#include "guiStateColor.h"
#include "ofMainLoop.h"
#include "ofAppRunner.h"
#include "ofPathNames.h"
#include "ofReport.h"
#include "ofUtils.h"
#include "pictureArea.h"
#include "startMessage.h"
#include "viewerKeys.h"

namespace {

constexpr int thumbnailSize = 150;
constexpr int listerWidth = 150, listerHeight = 300;
constexpr const char* shaderBase = "shaders/myShader";
/// How many lines of a failed build's log a message shows.
constexpr size_t messageLines = 3;
/// How often a turn looks at a running export, in milliseconds.
constexpr uint64_t exportPollMillis = 100;

// The first lines of a shader's build log for a message, each after two
// spaces (where the message's strip breaks first), whole: a line begins
// with the place it is about ("0:30(43): error: ...").
std::string firstLogLines(const std::string& log) {
    std::string lines;
    size_t start = 0;
    for (size_t line = 0; line < messageLines && start < log.size(); ++line) {
        const size_t end = log.find('\n', start);
        lines += "  " + log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

}  // namespace

testApp::~testApp() { ofSetBusyCheck(nullptr); }

void testApp::startWith(const dataPlaces& where, const std::vector<std::string>& files) {
    places = where;
    startFiles = files;
}

std::vector<std::string> testApp::withShownLine(std::vector<std::string> lines) {
    if (lines.empty() || base.pathShownOrComing().empty()) return lines;
    auto name = [](const pictureSlot& slot, size_t most) {
        return statusStrip::shortenMiddle(ofShownName(ofFileNameOf(slot.pathShownOrComing())), most);
    };
    const std::string shown = onePictureShown() ? "Shown: " + name(base, 40) + " as it is (it is base and blend)."
                                                : "Shown: " + name(blend, 28) + " (the blend) over " +
                                                      name(base, 28) + " (the base).";
    const bool endsEmpty = lines.back().empty();
    if (endsEmpty) lines.pop_back();
    lines.push_back("");
    lines.push_back(shown);
    if (endsEmpty) lines.push_back("");
    return lines;
}

void testApp::setup() {
    ofPrintLine("WARNING: this program may take a while to load");
    ofBackground(127, 127, 127);
    ofSetWindowTitle("Quorvane by Telmari");
    ofSetFrameRate(30);
    ofSetVerticalSync(true);
    params = blendParams();
    overlay.setup();
    // HOME only shortens a place in the message, and only where it has one.
    const char* home = places.installed ? std::getenv("HOME") : nullptr;
    overlay.lines = overlay.readmeLines = startMessageFor(overlay.lines, places, home ? home : "");
    overlay.dimBackground = true;
    status.receiveReports();
    for (pictureSlot* slot : {&base, &blend})
        slot->image.showWholeWithin(pictureArea().width, pictureArea().height);
    // From here on pictures decode beside the window, which never waits for
    // one (the start's two included): each shows once it is done.
    // No side is too long for the card: a longer one goes up in tiles.
    // Their rows go up between frames as they come.
    if (baseLoader.start(std::numeric_limits<int>::max(), [this] { base.takeRows(baseLoader.rowsComing()); }))
        base.loader = &baseLoader;
    if (blendLoader.start(std::numeric_limits<int>::max(), [this] { blend.takeRows(blendLoader.rowsComing()); }))
        blend.loader = &blendLoader;
    ofSetBusyCheck([this] { return baseLoader.busy() || blendLoader.busy(); });
    buildPanel();
    overlay.lines = overlay.readmeLines = withShownLine(overlay.lines);
    blendFollows = onePictureShown();
    if (!places.dataMissing) {
        shader.load(shaderBase);
        if (!shader.loaded)
            tellUser("The blend shader (shaders/myShader) did not build, pictures are shown unblended:" +
                         firstLogLines(shader.buildLog),
                     true);
    } else {
        // Said once, on standard error, by the entry point; the window
        // says it too.
        status.show("No data folder: pictures are shown unblended", true);
    }
    followFolder();
    exporter.renderer = pictureExport::rendererBeside();
    if (!places.root.empty()) exporter.shadersFolder = places.root + "/data/shaders";
    exporter.exportsFolder = places.exportsFolder;
    copier.renderer = exporter.renderer;
    copier.shadersFolder = exporter.shadersFolder;
    copier.scratch = &scratch;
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
    baseThumbnail = panel.addDrawableElement("Base Texture", base.image, thumbnailSize, thumbnailSize);
    // A file named alone is shown as it is: the blend is the same picture.
    // Named with others, the lists hold exactly those.
    namedFilesListed = startFiles.size() > 1;
    // Without a data folder there is no images/ to list (the entry point
    // said so).
    if (places.dataMissing && places.imagesFolder == "images/") places.imagesFolder.clear();
    const std::string startFile = startFiles.empty() ? "" : startFiles.front();
    const int baseRow =
        namedFilesListed ? base.fillWith(startFiles, 0) : base.fill(places.imagesFolder, 0, startFile);
    // The highlighted rows match the entries the two slots were filled from.
    base.attach(panel.addFileListerElement("Base Chooser", base.list, listerWidth, listerHeight), baseRow);

    panel.setTargetColumn(1);
    blendThumbnail = panel.addDrawableElement("Blend Texture", blend.image, thumbnailSize, thumbnailSize);
    const int blendRow = namedFilesListed ? blend.fillWith(startFiles, startFiles.size() == 2 ? 1 : 0)
                                          : blend.fill(places.imagesFolder, 1, startFile);
    blend.attach(panel.addFileListerElement("Blend Chooser", blend.list, listerWidth, listerHeight), blendRow);

    panel.setTargetColumn(2);
    for (const blendControl& row : blendControls) {
        if (row.number) panel.addSliderElement(row.label, row.xmlName, params.*row.number, row.low, row.high, false);
        else modeDropDown = panel.addDropDownElement(row.label, row.xmlName, params.*row.choice, blendModeNames);
    }
    panel.settingsReport = [this](const std::string& path, bool saving, bool worked) {
        reportSettings(path, saving, worked);
    };

    panel.createSettingsFolder = places.settingsFolderMadeOnSave;
    panel.loadSettings(places.settingsFile);
    panel.connectEvents();
    panel.enableEvents();
    // Added last, so that nothing announced while the panel was built and
    // its settings restored reaches the application; restored values come
    // through pullParameters.
    ofAddListener(panel.elementEvent, this, &testApp::onPanelEvent);
}

bool testApp::onePictureShown() const {
    const std::string& shown = base.pathShownOrComing();
    return !shown.empty() && shown == blend.pathShownOrComing();
}

void testApp::stepBase(int direction) {
    const bool together = blendFollows && onePictureShown();
    base.step(direction);
    const std::string& next = base.pathShownOrComing();
    if (together && next != blend.pathShownOrComing()) blend.pickPath(next);
}

void testApp::onPanelEvent(guiCallbackData& data) {
    if (data.elementName == "Base Chooser") base.load(pathFromValue(data));
    else if (data.elementName == "Blend Chooser") {
        blend.load(pathFromValue(data));
        // A blend of its own picked, the base steps alone from now on.
        blendFollows = onePictureShown();
    }
}

void testApp::reportSettings(const std::string& path, bool saving, bool worked) {
    if (saving && worked) tellUser("Settings saved to " + path);
    else if (saving) tellUser("Could not save the settings to " + path, true);
    else if (worked) tellUser("Settings restored from " + path);
    else tellUser("Could not restore the settings: " + path + " cannot be read", true);
}

std::string testApp::pathFromValue(const guiCallbackData& data) {
    if (data.values.size() < 2) return "";
    const guiCallbackValue& value = data.values[1];
    if (value.kind == guiValueText) return value.textValue;
    if (value.kind == guiValueFloat) return ofToString(value.floatValue, 7);
    return ofToString(value.intValue);
}

void testApp::pullParameters() { params = panelValues(); }

blendParams testApp::panelValues() {
    blendParams values;
    for (const blendControl& row : blendControls) {
        if (row.number) values.*row.number = panel.lookupFloat(row.xmlName, 0);
        else values.*row.choice = panel.lookupInt(row.xmlName, 0);
    }
    return values;
}

exportPicture testApp::shownPicture() {
    // The framework reads names below data/ from the working folder (the
    // data root); the renderer, and a shell anywhere, get them whole.
    auto whole = [](const std::string& path) {
        if (path.empty()) return path;  // no picture in the slot
        const std::string named = ofToDataPath(path);
        char folder[PATH_MAX];
        return named[0] == '/' || !getcwd(folder, sizeof folder) ? named : std::string(folder) + "/" + named;
    };
    // Not params: a change in this turn reaches them only in the next update.
    exportPicture picture = {whole(base.shownPath), whole(blend.shownPath), panelValues()};
    // Of an animation, the frame shown.
    if (player.animated()) {
        picture.animation = true;
        picture.frame = player.blendTimelineFrame(ofGetElapsedTimeMillis());
    }
    return picture;
}

void testApp::exportBlend(bool frameOnly) {
    exportPicture picture = shownPicture();
    // An animation's export is the whole of it, unless the frame is asked for.
    if (!frameOnly) picture.frame = -1;
    // The sheet on screen is the renderer's gallery in cells as wide.
    if (sheet.shown() && sheet.fits()) picture.galleryCellWidth = sheet.layout().cellWidth;
    exporter.request(picture);
}

void testApp::playFrames() {
    const uint64_t now = ofGetElapsedTimeMillis();
    const bool restarted = player.follow(base.frames, blend.frames, now);
    // The turn asked for the next frame is taken back when that changes
    // (paused, or a new picture), so that nothing wakes the loop for it.
    const uint64_t due = player.nextFrameDue(now);
    if (due != frameDueAt) {
        if (frameDueAt != 0) ofCancelRedrawAt(frameDueAt);
        if (due != 0) ofRedrawAt(due);
        frameDueAt = due;
    }
    if (!player.animated()) {
        shownBaseFrame = shownBlendFrame = 0;
        return;
    }
    // Only a frame that changed is uploaded; a still slot keeps its picture.
    const int baseFrame = player.baseFrame(now), blendFrame = player.blendFrame(now);
    if (base.frames && (restarted || baseFrame != shownBaseFrame))
        base.image.showFrame(base.frames->frame(baseFrame));
    if (blend.frames && (restarted || blendFrame != shownBlendFrame))
        blend.image.showFrame(blend.frames->frame(blendFrame));
    shownBaseFrame = baseFrame;
    shownBlendFrame = blendFrame;
}

// Values changed by this turn's mouse handling reach the shader next turn.
void testApp::update() {
    for (pictureLoader* loader : {&baseLoader, &blendLoader})
        for (pictureLoader::finished& decoded : loader->take())
            if (base.finish(decoded) || blend.finish(decoded)) invalidateFrame();
    followFiles();
    pullParameters();
    panel.update();
    view.setArea(pictureArea());
    for (pictureSlot* slot : {&base, &blend}) slot->image.showWholeWithin(view.area().width, view.area().height);
    view.setPicture(base.image.getWidth(), base.image.getHeight());
    playFrames();
    sheet.setArea(pictureArea(), base.image.getWidth(), base.image.getHeight());
    exporter.poll();
    copier.poll();
    // The loop draws nothing at rest: while an export or a copy runs, a turn
    // now and then notices its end.
    if (exporter.busy() || copier.busy()) ofRedrawAt(ofGetElapsedTimeMillis() + exportPollMillis);
}

ofRectangle testApp::pictureArea() const {
    return pictureAreaBeside(panel.visibleBox(), !panel.hidden && !panel.minimized, float(ofGetWidth()),
                             float(ofGetHeight()));
}

std::string testApp::infoText() {
    auto picture = [](pictureSlot& slot) {
        if (slot.image.getWidth() <= 0) return std::string("none");
        return statusStrip::shortenMiddle(slot.fileName(), 28) + " " + ofToString(int(slot.image.getWidth())) +
               " x " + ofToString(int(slot.image.getHeight()));
    };
    // Parts apart by two spaces, where the strip breaks the line first.
    const uint64_t now = ofGetElapsedTimeMillis();
    const std::string shown = onePictureShown()
                                  ? picture(base) + player.frameText(true, now) + " (base and blend)"
                                  : "Base " + picture(base) + player.frameText(true, now) + "  Blend " + picture(blend) +
                                        player.frameText(false, now);
    return shown + "  " + blendModeName(params.blendMode) + " " + ofToString(params.blendMix, 2) + "  " +
           ofToString(int(std::lround(view.scale() * 100))) + " %" + (checkerboardShown ? "  checkerboard" : "");
}

void testApp::followFolder() {
    follower.stop();
    // Pictures named one by one are no folder's: there is none to follow.
    follower.start({std::string(shaderBase) + ".vert", std::string(shaderBase) + ".frag"},
                   namedFilesListed ? std::string() : places.imagesFolder);
}

void testApp::followFiles() {
    const fileFollower::work due = follower.take(ofGetElapsedTimeMillis());
    if (due.rebuildShader) rebuildShader();
    if (!due.relist || !due.listing) return;
    if (base.relist(*due.listing, due)) invalidateFrame();
    if (blend.relist(*due.listing, due)) invalidateFrame();
}

void testApp::rebuildShader() {
    invalidateFrame();
    if (shader.reload(shaderBase)) {
        tellUser("Shader rebuilt from " + std::string(shaderBase) + ".vert and .frag");
        return;
    }
    // The whole log on standard error; its first lines for the window.
    for (size_t start = 0; start < shader.buildLog.size();) {
        const size_t end = std::min(shader.buildLog.find('\n', start), shader.buildLog.size());
        ofReport(ofReportKind::problem, OF_LOG_ERROR, shader.buildLog.substr(start, end - start));
        start = end + 1;
    }
    tellUser("Shader not rebuilt, the previous one stays:" + firstLogLines(shader.buildLog), true);
}

void testApp::tellUser(const std::string& raw, bool failure) {
    const std::string text = ofShownName(raw);  // one line, whatever the names in it hold
    ofReport(ofReportKind::message, failure ? OF_LOG_ERROR : OF_LOG_NOTICE, text, text);
}

// While the start-up message (or the list of keys) shows, a key only hides
// it; after that each key of the table does its part.
void testApp::keyDown(int key) {
    invalidateFrame();
    if (!overlay.hidden) {
        overlay.hide();
        return;
    }
    if (panByKey(key)) return;
    if (const viewerKey* row = findViewerKey(key)) (this->*row->action)();
}

bool testApp::panByKey(int key) {
    if (!ofGetShiftHeld()) return false;
    const ofRectangle area = view.area();
    const float stepX = area.width / 10, stepY = area.height / 10;
    // The picture moves against the arrow, so the view goes its way.
    if (key == OF_KEY_LEFT) view.pan(stepX, 0);
    else if (key == OF_KEY_RIGHT) view.pan(-stepX, 0);
    else if (key == OF_KEY_UP) view.pan(0, stepY);
    else if (key == OF_KEY_DOWN) view.pan(0, -stepY);
    else return false;
    return true;
}

void testApp::toggleFullScreen() { ofToggleFullScreen(); }

void testApp::showKeys() { overlay.show(keyListLines()); }

void testApp::stepMode(int step) {
    if (!modeDropDown) return;
    const int count = int(blendModeNames.size());
    // The drop-down's own value: params hear of this turn's keys only in
    // the next update.
    const int current = int(modeDropDown->values.intAt(0));
    chooseMode(((current + step) % count + count) % count);
}

void testApp::chooseMode(int mode) {
    if (!modeDropDown) return;
    modeDropDown->setValue(float(mode), 0);
    modeDropDown->notify();
}
void testApp::keyUp(int) {}
void testApp::mouseMoved(int x, int y) {
    // Nothing else follows the pointer: only a new cell under it is a frame.
    // A panel moved over the sheet hides the cells under it.
    const bool moved = panel.covers(float(x), float(y)) ? sheet.hover(-1, -1) : sheet.hover(float(x), float(y));
    if (moved) ofRequestRedraw();
}
void testApp::windowResized(int, int) { invalidateFrame(); }

void testApp::mouseDrag(int x, int y, int button) {
    invalidateFrame();
    if (panning) {
        view.pan(float(x - panX), float(y - panY));
        panX = x;
        panY = y;
    }
    panel.mouseDragged(float(x), float(y), button);
}
void testApp::mouseDown(int x, int y, int button) {
    invalidateFrame();
    const bool onPanel = panel.covers(float(x), float(y));
    panning = false;
    if (sheet.shown()) {
        bool twice = false;
        const int mode = button == 0 && !onPanel ? sheet.press(float(x), float(y), ofGetElapsedTimeMillis(), twice) : -1;
        if (mode >= 0) chooseMode(mode);
        if (twice) sheet.hide();
    } else {
        panning = button == 0 && !onPanel && guiBaseObject::insideRect(view.area(), float(x), float(y)) && view.canPan();
    }
    panX = x;
    panY = y;
    panel.mousePressed(float(x), float(y), button);
}
void testApp::mouseUp() {
    invalidateFrame();
    panning = false;
    panel.mouseReleased();
}
void testApp::mouseScrolled(int x, int y, int notches) {
    invalidateFrame();
    if (panel.mouseScrolled(float(x), float(y), notches)) return;
    // The sheet shows every mode whole: nothing to zoom.
    if (!sheet.shown() && guiBaseObject::insideRect(view.area(), float(x), float(y)))
        view.zoomAt(notches, float(x), float(y));
}
