// The clipboard holder of the tests.
#include "clipboardHolder.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <vector>

namespace {

constexpr size_t stepBytes = 64 * 1024;

}  // namespace

ClipboardHolder::ClipboardHolder(const std::string& displayName, const std::string& type, std::string data,
                                 int dieAfterSteps)
    : bytes(std::move(data)), dieAfter(dieAfterSteps) {
    display = XOpenDisplay(displayName.c_str());
    if (!display) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    typeAtom = XInternAtom(display, type.c_str(), False);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    owning = XGetSelectionOwner(display, clipboard) == window;
    XSync(display, False);
    server = std::thread([this] { serve(); });
}

ClipboardHolder::~ClipboardHolder() {
    stopping = true;
    if (server.joinable()) server.join();
    if (display) XCloseDisplay(display);
}

void ClipboardHolder::serve() {
    const Atom targets = XInternAtom(display, "TARGETS", False), incr = XInternAtom(display, "INCR", False);
    struct transfer {
        Window requestor;
        Atom property;
        size_t sent;
    };
    std::vector<transfer> transfers;
    while (!stopping) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent notify{};
                notify.xselection.type = SelectionNotify;
                notify.xselection.requestor = request.requestor;
                notify.xselection.selection = request.selection;
                notify.xselection.target = request.target;
                notify.xselection.time = request.time;
                notify.xselection.property = request.property;
                if (request.target == targets) {
                    const long list[] = {long(targets), long(typeAtom)};
                    XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(list), 2);
                } else if (request.target == typeAtom) {
                    XSelectInput(display, request.requestor, PropertyChangeMask);
                    const long size = long(bytes.size());
                    XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    transfers.push_back({request.requestor, request.property, 0});
                } else {
                    notify.xselection.property = None;
                }
                XSendEvent(display, request.requestor, False, NoEventMask, &notify);
                XFlush(display);
            } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                for (transfer& t : transfers) {
                    if (t.requestor != event.xproperty.window || t.property != event.xproperty.atom) continue;
                    const size_t count = std::min(stepBytes, bytes.size() - t.sent);
                    XChangeProperty(display, t.requestor, t.property, typeAtom, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bytes.data() + t.sent), int(count));
                    t.sent += count;
                    XFlush(display);
                    if (dieAfter > 0 && ++sentSteps >= dieAfter) {
                        // Gone mid-transfer, as a crashed holder is.
                        XCloseDisplay(display);
                        display = nullptr;
                        dead = true;
                        return;
                    }
                }
            }
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 50);
    }
}
