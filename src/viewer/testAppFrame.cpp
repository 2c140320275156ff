// testApp's frames: what a frame shows (the blended picture or the sheet of
// every mode, the information line and the status strip, the panel, the
// overlay) and when one is drawn at all, or the one kept at rest put back.
#include "testApp.h"

#include "blendModeNames.h"
#include "checkerboard.h"
#include "ofMainLoop.h"
#include "ofUtils.h"
#include "statusStrip.h"

namespace {

/// The information line's text colour (0xRRGGBB).
constexpr int infoColour = 0xFFFFFF;

}  // namespace

// A frame at rest shows what the last drawn one showed. Frames are drawn
// while something may be changing (after an input event, or a change of the
// shader's values or of the window's size); the first frame drawn at rest is
// kept in the frame cache, and a turn that finds nothing changed puts that
// copy back: the main loop takes none at rest, but the window's damage (an
// expose) still needs its pixels again. On a software renderer that is most
// of a frame's work saved, and a copy shows exactly the pixels drawn.
//
// Such a driver builds the code of a copy and of a put-back the first time
// each is used, tens of milliseconds apiece on a cold shader cache. Neither
// may make a frame late, nor lengthen the start: the copy is first taken
// (and thrown away) in the frame after the first, which follows the long
// start-up frame at once, and the first copy kept is put back once right
// away, in the frame that drew it (the same pixels), instead of in the next
// turn, which would then come late.
void testApp::draw() {
    drawOrPutBack();
    // The frames that settle an event, and the one kept at rest, follow by
    // themselves; after that nothing is drawn until something asks.
    // While an animation plays its next frame comes soon anyway: no frame
    // is drawn again only to be kept.
    const bool playing = frameDueAt != 0;
    if (framesToRedraw > 0 || (frameCacheEnabled && !frameCached && !cacheUnavailable && !playing)) ofRequestRedraw();
    // A message shown goes away by itself: the frame without it is due then.
    if (status.visible()) ofRedrawAt(status.expiresAtMillis());
}

void testApp::drawOrPutBack() {
    const frameInputs inputs = currentInputs();
    // For the tests: the slots' frames, and the blend's among the
    // renderer's --frame numbers.
    ofSetFrameLogNote(player.animated() ? "frames " + ofToString(shownBaseFrame) + " " + ofToString(shownBlendFrame) +
                                              " " + ofToString(player.blendTimelineFrame(ofGetElapsedTimeMillis()))
                                        : "");
    const bool changing = framesToRedraw > 0 || !(inputs == cachedInputs);
    if (!frameCacheEnabled || changing || !frameCached) {
        drawFrame();
        frameCached = false;
        cachedInputs = inputs;
        if (framesToRedraw > 0) --framesToRedraw;
        const bool firstFrame = !anyFrameDrawn;
        anyFrameDrawn = true;
        if (!frameCacheEnabled || firstFrame || (changing && cacheCopyUsed)) return;
        if (!frameCache.allocate(ofGetWidth(), ofGetHeight())) {
            cacheUnavailable = true;
            return;
        }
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
    // Until the start's pictures arrive the pass waits for them, as it did
    // when they loaded before the first frame: an image not loaded yet is
    // no image that failed.
    const bool waiting = base.firstPictureComing() || blend.firstPictureComing();
    const ofRectangle area = view.area();
    const bool plain = view.plain();
    // The sheet of every mode takes the single picture's place.
    const bool single = !waiting && !sheet.shown();
    if (!waiting && sheet.shown()) sheet.draw(shader, base.image, blend.image, params);
    if (checkerboardShown && single) {
        // Where the picture's alpha lets it through.
        drawCheckerboard(plain ? ofRectangle(area.x, area.y, base.image.getWidth(), base.image.getHeight())
                               : view.screenRect());
        ofEnableAlphaBlending();
    }
    if (single && plain) drawBlendPass(shader, base.image, blend.image, params, area.x, area.y);
    else if (single) drawBlendPassPart(shader, base.image, blend.image, params, view.screenRect(), view.sourceRect());
    if (checkerboardShown && single) ofDisableAlphaBlending();
    // Over the picture, under the panel: a folded panel's title bar stays
    // whole over the picture.
    const float bottom = area.y + area.height;
    const float infoHeight = infoShown ? drawTextStrip(infoText(), area.x, bottom, area.width, infoColour) : 0;
    // The name of the sheet's cell under the pointer shows in the strip
    // while no message does.
    const int pointedMode = sheet.hoveredMode();
    if (status.visible() || pointedMode < 0 || size_t(pointedMode) >= blendModeNames.size())
        status.draw(area.x, bottom - infoHeight, area.width);
    else drawTextStrip(blendModeNames[size_t(pointedMode)], area.x, bottom - infoHeight, area.width, infoColour);
    ofSetLineWidth(2);
    ofDisableSmoothing();
    panel.draw();
    drawDropOutline();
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
    inputs.view = view;
    inputs.infoShown = infoShown;
    inputs.sheet = sheet;
    inputs.checkerboardShown = checkerboardShown;
    if (status.visible()) inputs.message = status.text();
    inputs.hovered = hovered;
    inputs.baseFrame = shownBaseFrame;
    inputs.blendFrame = shownBlendFrame;
    inputs.paused = player.paused();
    return inputs;
}

bool testApp::frameInputs::operator==(const frameInputs& o) const {
    return params == o.params && width == o.width && height == o.height && overlayHidden == o.overlayHidden &&
           view == o.view && infoShown == o.infoShown && checkerboardShown == o.checkerboardShown &&
           sheet == o.sheet && message == o.message && hovered == o.hovered && baseFrame == o.baseFrame &&
           blendFrame == o.blendFrame && paused == o.paused;
}
