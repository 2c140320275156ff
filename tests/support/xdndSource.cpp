// The XDND source of the tests.
#include "xdndSource.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace {

long long millisNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

XdndSource::XdndSource(const std::string& displayName, const std::string& targetId) {
    display = XOpenDisplay(displayName.c_str());
    if (!display) return;
    target = Window(std::strtoul(targetId.c_str(), nullptr, 10));
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    enterAtom = atom("XdndEnter");
    positionAtom = atom("XdndPosition");
    statusAtom = atom("XdndStatus");
    leaveAtom = atom("XdndLeave");
    dropAtom = atom("XdndDrop");
    finishedAtom = atom("XdndFinished");
    typeListAtom = atom("XdndTypeList");
    selectionAtom = atom("XdndSelection");
    copyAtom = atom("XdndActionCopy");
    awareAtom = atom("XdndAware");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, target, awareAtom, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        version = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    XSetSelectionOwner(display, selectionAtom, source, time);
    XSync(display, False);
}

XdndSource::~XdndSource() {
    if (display) XCloseDisplay(display);
}

std::string XdndSource::fileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

void XdndSource::sendToTarget(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

void XdndSource::enter(const std::vector<std::string>& types) {
    std::vector<long> atoms;
    for (const std::string& type : types) atoms.push_back(long(XInternAtom(display, type.c_str(), False)));
    const bool many = atoms.size() > 3;
    if (many)
        XChangeProperty(display, source, typeListAtom, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
    atoms.resize(3, None);
    sendToTarget(enterAtom, (std::min(version, 5L) << 24) | (many ? 1 : 0), atoms[0], atoms[1], atoms[2]);
}

int XdndSource::moveTo(int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    sendToTarget(positionAtom, 0, (long(rootX) << 16) | rootY, long(++time), long(copyAtom));
    XEvent reply;
    if (!waitFor(statusAtom, reply, 5000, nullptr, Serve::normally)) return -1;
    action.clear();
    if (Atom(reply.xclient.data.l[4]) != None) {
        char* name = XGetAtomName(display, Atom(reply.xclient.data.l[4]));
        if (name) action = name;
        XFree(name);
    }
    return (reply.xclient.data.l[1] & 1) ? 1 : 0;
}

void XdndSource::leave() { sendToTarget(leaveAtom, 0, 0, 0, 0); }

int XdndSource::drop(const std::string& uriList, Serve serve, int waitMs) {
    sendToTarget(dropAtom, 0, long(++time), 0, 0);
    XEvent reply;
    if (!waitFor(finishedAtom, reply, waitMs, &uriList, serve)) return -1;
    return (reply.xclient.data.l[1] & 1) ? 1 : 0;
}

// Serves the selection meanwhile, as a source must while its drop is taken.
bool XdndSource::waitFor(Atom messageType, XEvent& reply, int timeoutMs, const std::string* uriList, Serve serve) {
    const long long deadline = millisNow() + timeoutMs;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == messageType &&
                Window(event.xclient.data.l[0]) == target) {
                reply = event;
                return true;
            }
            if (event.type != SelectionRequest) continue;
            ++asked;
            if (serve == Serve::never) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent notify{};
            notify.xselection.type = SelectionNotify;
            notify.xselection.requestor = request.requestor;
            notify.xselection.selection = request.selection;
            notify.xselection.target = request.target;
            notify.xselection.time = request.time;
            notify.xselection.property = None;
            if (uriList && request.target == XInternAtom(display, "text/uri-list", False)) {
                XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uriList->data()), int(uriList->size()));
                notify.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &notify);
            XFlush(display);
        }
        const long long left = deadline - millisNow();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(std::min(left, 100LL)));
    }
}
