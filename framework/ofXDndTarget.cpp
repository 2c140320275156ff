// XDND, the target's side.
#include "ofXDndTarget.h"

#include <X11/Xatom.h>

#include "ofXEventTap.h"

namespace {

constexpr long ourVersion = 5;
constexpr long oldestVersion = 3;  // the oldest whose messages carry what we read
// What a drop may hand over: a megabyte of names (thousands of files), and
// a few seconds for them.
constexpr size_t maxDropBytes = 1 << 20;
constexpr uint64_t dropAnswerMillis = 3000, dropStepMillis = 3000, dropTotalMillis = 8000;
// At most this many types are looked at.
constexpr size_t maxTypes = 256;

}  // namespace

void ofXDndTarget::setup(Display* d, Window w, Window helper) {
    display = d;
    window = w;
    root = DefaultRootWindow(d);
    const char* names[] = {"XdndEnter",    "XdndPosition",  "XdndStatus",    "XdndLeave",      "XdndDrop",
                           "XdndFinished", "XdndTypeList",  "XdndSelection", "XdndActionCopy", "text/uri-list",
                           "XdndAware",    "QUORVANE_DROP", "INCR"};
    Atom atoms[13];
    XInternAtoms(display, const_cast<char**>(names), 13, False, atoms);
    xdndEnter = atoms[0];
    xdndPosition = atoms[1];
    xdndStatus = atoms[2];
    xdndLeave = atoms[3];
    xdndDrop = atoms[4];
    xdndFinished = atoms[5];
    xdndTypeList = atoms[6];
    xdndSelection = atoms[7];
    actionCopy = atoms[8];
    uriListType = atoms[9];
    reader.setup(display, helper, atoms[11], atoms[12]);
    const long version = ourVersion;
    XChangeProperty(display, window, atoms[10], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
}

bool ofXDndTarget::wants(const XEvent& event) const {
    if (event.type == ClientMessage && event.xclient.window == window) {
        const Atom type = event.xclient.message_type;
        return type == xdndEnter || type == xdndPosition || type == xdndLeave || type == xdndDrop;
    }
    return event.type == DestroyNotify && source != None && event.xdestroywindow.window == source;
}

bool ofXDndTarget::handle(const XEvent& event, uint64_t now) {
    if (reader.handle(event, now)) return true;
    if (event.type == DestroyNotify) {
        if (source == None || event.xdestroywindow.window != source) return false;
        // The source ended in the middle of its drag.
        source = None;
        if (dropping) {
            reader.cancel();
            dropping = false;
            if (failed) failed("the program the files came from ended before it sent them");
        }
        if (ended) ended();
        return true;
    }
    if (event.type != ClientMessage || event.xclient.window != window || event.xclient.format != 32) return false;
    const XClientMessageEvent& message = event.xclient;
    if (message.message_type == xdndEnter) entered(message);
    else if (message.message_type == xdndPosition) moved(message);
    else if (message.message_type == xdndLeave) {
        if (Window(message.data.l[0]) == source && !dropping) left();
    } else if (message.message_type == xdndDrop) dropHere(message, now);
    else return false;
    return true;
}

void ofXDndTarget::entered(const XClientMessageEvent& message) {
    // A new drag ends whatever the last one left behind.
    if (source != None) {
        if (dropping) {
            reader.cancel();
            dropping = false;
            send(xdndFinished, 0, None, 0, 0);
        }
        forgetSource();
        if (ended) ended();
    }
    const long version = (message.data.l[1] >> 24) & 0xff;
    if (version < oldestVersion) return;
    source = Window(message.data.l[0]);
    accepting = false;
    offersUris = false;
    if (message.data.l[1] & 1) {
        // More than three types: the list is a property of the source.
        ofXForeignRequests foreign(display);
        const ofXProperty types = ofXReadProperty(display, source, xdndTypeList, maxTypes * 4, false);
        for (long type : types.items) offersUris = offersUris || Atom(type) == uriListType;
    } else {
        for (int i = 2; i <= 4; ++i) offersUris = offersUris || Atom(message.data.l[i]) == uriListType;
    }
    // Told if the source goes away mid-drag.
    ofXForeignRequests foreign(display);
    XSelectInput(display, source, StructureNotifyMask);
}

void ofXDndTarget::moved(const XClientMessageEvent& message) {
    const Window from = Window(message.data.l[0]);
    if (from != source || dropping) {
        // Not the drag we know of: refused, so that it never waits on us.
        const Window known = source;
        source = from;
        send(xdndStatus, 2, 0, 0, None);
        source = known;
        return;
    }
    const int rootX = int((message.data.l[2] >> 16) & 0xffff), rootY = int(message.data.l[2] & 0xffff);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, root, window, rootX, rootY, &x, &y, &child);
    lastX = x;
    lastY = y;
    accepting = offersUris && hovering && hovering(x, y);
    // Bit 1: a position message for every move, since what is taken
    // depends on where (the rectangle without messages is empty).
    send(xdndStatus, (accepting ? 1 : 0) | 2, 0, 0, accepting ? long(actionCopy) : long(None));
}

void ofXDndTarget::left() {
    forgetSource();
    if (ended) ended();
}

void ofXDndTarget::dropHere(const XClientMessageEvent& message, uint64_t now) {
    const Window from = Window(message.data.l[0]);
    if (from != source || dropping) {
        const Window known = source;
        source = from;
        send(xdndFinished, 0, None, 0, 0);
        source = known;
        return;
    }
    if (!accepting) {
        send(xdndFinished, 0, None, 0, 0);
        left();
        return;
    }
    dropping = true;
    ofXSelectionReader::limits limits;
    limits.maxBytes = maxDropBytes;
    limits.keepCut = true;
    limits.answerMillis = dropAnswerMillis;
    limits.stepMillis = dropStepMillis;
    limits.totalMillis = dropTotalMillis;
    reader.start(xdndSelection, {uriListType}, Time(message.data.l[2]), limits, now,
                 [this](const ofXSelectionReader::result& result) { dataArrived(result); });
}

void ofXDndTarget::dataArrived(const ofXSelectionReader::result& result) {
    dropping = false;
    const bool used = result.ok && dropped && dropped(lastX, lastY, result.data, result.cut);
    send(xdndFinished, used ? 1 : 0, used ? long(actionCopy) : long(None), 0, 0);
    forgetSource();
    if (ended) ended();
    if (!result.ok && failed) failed("the dropped files did not come: " + result.why);
}

void ofXDndTarget::checkTime(uint64_t now) { reader.checkTime(now); }

void ofXDndTarget::send(Atom type, long l1, long l2, long l3, long l4) {
    if (source == None) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(window);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    ofXForeignRequests foreign(display);
    XSendEvent(display, source, False, NoEventMask, &event);
    XFlush(display);
}

void ofXDndTarget::forgetSource() {
    if (source == None) return;
    {
        ofXForeignRequests foreign(display);
        XSelectInput(display, source, NoEventMask);
    }
    source = None;
    accepting = false;
    offersUris = false;
}
