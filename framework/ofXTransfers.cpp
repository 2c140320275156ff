// The drop target, the clipboard's owner and its reader, wired to the
// application.
#include "ofXTransfers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ofBaseApp.h"
#include "ofClipboard.h"
#include "ofMainLoop.h"
#include "ofTime.h"
#include "ofUriList.h"
#include "ofXClipboardOwner.h"
#include "ofXDndTarget.h"
#include "ofXEventTap.h"
#include "ofXSelectionReader.h"

namespace {

// The URIs of a drop handed on: more than anyone drops on purpose.
constexpr size_t maxDroppedUris = 1000;
// What a paste may bring: a picture file larger than any the viewer would
// load, given its time as long as it keeps coming. The first answer may take
// a while: a holder may make its picture only when asked (as we do when a
// copy is pasted before it is made).
constexpr size_t maxPasteBytes = size_t(512) << 20;
constexpr uint64_t pasteAnswerMillis = 30000, pasteStepMillis = 5000, pasteTotalMillis = 120000;

Display* display = nullptr;
Window helper = None;
ofBaseApp* application = nullptr;
Atom clipboardAtom = None;
ofXDndTarget dropTarget;
ofXClipboardOwner clipboardOwner;
ofXSelectionReader pasteReader;
std::map<Atom, std::string> pasteTypes;

uint64_t now() { return ofGetElapsedTimeMillis(); }

// What arrives is input the window shows the effects of.
void noteInput() {
    ofNoteInput();
    ofRequestRedraw();
}

class xClipboard : public ofClipboardBackEnd {
public:
    bool claim(const std::string& type) override { return clipboardOwner.claim(type, ofXLastInputTime(), now()); }
    void provide(std::shared_ptr<const std::string> data) override { clipboardOwner.provide(std::move(data), now()); }
    void release() override { clipboardOwner.release(); }

    bool request(const std::vector<std::string>& types) override {
        std::vector<Atom> atoms;
        pasteTypes.clear();
        for (const std::string& type : types) {
            const Atom atom = XInternAtom(display, type.c_str(), False);
            atoms.push_back(atom);
            pasteTypes[atom] = type;
        }
        ofXSelectionReader::limits limits;
        limits.maxBytes = maxPasteBytes;
        limits.answerMillis = pasteAnswerMillis;
        limits.stepMillis = pasteStepMillis;
        limits.totalMillis = pasteTotalMillis;
        pasteReader.start(clipboardAtom, atoms, ofXLastInputTime(), limits, now(),
                          [](const ofXSelectionReader::result& result) {
                              noteInput();
                              if (result.ok) application->clipboardReceived(pasteTypes[result.target], result.data);
                              else application->clipboardFailed("the clipboard: " + result.why);
                          });
        return true;
    }
};

xClipboard clipboardBackEnd;

// Runs inside Xlib: no Xlib calls.
bool isTransferEvent(const XEvent& event) {
    if (dropTarget.wants(event) || clipboardOwner.wants(event)) return true;
    if (event.type == PropertyNotify) return event.xproperty.window == helper;
    if (event.type == SelectionNotify) return event.xselection.requestor == helper;
    return false;
}

}  // namespace

void ofXStartTransfers(Display* d, Window window, ofBaseApp* app) {
    display = d;
    application = app;
    clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    helper = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           CWEventMask, &attributes);
    dropTarget.setup(display, window, helper);
    dropTarget.hovering = [](int x, int y) {
        noteInput();
        return application->dragHovering(x, y);
    };
    dropTarget.ended = [] {
        noteInput();
        application->dragEnded();
    };
    dropTarget.dropped = [](int x, int y, const std::string& uriList, bool cut) {
        noteInput();
        return application->filesDropped(x, y, ofParseUriList(uriList, maxDroppedUris, !cut));
    };
    dropTarget.failed = [](const std::string& why) {
        noteInput();
        application->dropFailed(why);
    };
    clipboardOwner.setup(display, helper);
    pasteReader.setup(display, helper, XInternAtom(display, "QUORVANE_PASTE", False), XInternAtom(display, "INCR", False));
    ofXTapEvents(display, isTransferEvent);
    ofSetClipboardBackEnd(&clipboardBackEnd);
    XFlush(display);
}

void ofXRunTransfers() {
    if (!display) return;
    XEvent event;
    // The owner first: when we paste what we hold ourselves, its steps and
    // the reader's share our window.
    while (ofXTakeEvent(event)) {
        const uint64_t t = now();
        if (!clipboardOwner.handle(event, t) && !pasteReader.handle(event, t)) dropTarget.handle(event, t);
    }
    const uint64_t t = now();
    dropTarget.checkTime(t);
    clipboardOwner.checkTime(t);
    pasteReader.checkTime(t);
}

bool ofXTransfersPending() { return ofXEventsTaken(); }

long long ofXTransfersWaitMillis() {
    uint64_t next = 0;
    for (uint64_t deadline : {dropTarget.nextDeadline(), clipboardOwner.nextDeadline(), pasteReader.nextDeadline()})
        if (deadline != 0) next = next == 0 ? deadline : std::min(next, deadline);
    if (next == 0) return -1;
    const uint64_t t = now();
    return next <= t ? 0 : (long long)(next - t);
}

bool ofXTransferError(Display* d, const XErrorEvent& error) { return ofXIsForeignError(d, error); }
