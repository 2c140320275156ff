// The tap on Xlib's wire-to-event conversion, and the serial numbers of the
// requests whose errors are other programs'.
#include "ofXEventTap.h"

#include <deque>
#include <utility>

// Last: it defines macros (min, max) that the standard headers would meet.
#include <X11/Xlibint.h>

namespace {

using wireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

wireToEvent previous[LASTEvent] = {};
std::function<bool(const XEvent&)> isOurs;
std::deque<XEvent> taken;
Time lastInputTime = CurrentTime;
// The first and last serial of each run of foreign requests whose answers
// may still come.
std::deque<std::pair<unsigned long, unsigned long>> foreignRuns;
// What a connection of many hours makes of the serials: a run that old has
// long been answered.
constexpr size_t maxForeignRuns = 4096;

Bool tap(Display* display, XEvent* event, xEvent* wire) {
    const int type = wire->u.u.type & 0x7f;
    if (type <= 0 || type >= LASTEvent || !previous[type] || !previous[type](display, event, wire)) return False;
    if (type == KeyPress) lastInputTime = event->xkey.time;
    else if (type == ButtonPress) lastInputTime = event->xbutton.time;
    else if (isOurs && isOurs(*event)) {
        taken.push_back(*event);
        return False;
    }
    return True;
}

}  // namespace

void ofXTapEvents(Display* display, std::function<bool(const XEvent&)> ours) {
    isOurs = std::move(ours);
    for (int type : {KeyPress, ButtonPress, DestroyNotify, PropertyNotify, SelectionClear, SelectionRequest,
                     SelectionNotify, ClientMessage}) {
        // It locks the display itself.
        const wireToEvent before = XESetWireToEvent(display, type, tap);
        if (before != tap) previous[type] = before;
    }
}

bool ofXTakeEvent(XEvent& event) {
    if (taken.empty()) return false;
    event = taken.front();
    taken.pop_front();
    return true;
}

bool ofXEventsTaken() { return !taken.empty(); }

Time ofXLastInputTime() { return lastInputTime; }

ofXForeignRequests::ofXForeignRequests(Display* d) : display(d), first(NextRequest(d)) {}

ofXForeignRequests::~ofXForeignRequests() {
    const unsigned long next = NextRequest(display);
    if (next == first) return;  // nothing was sent
    // Runs answered already are forgotten.
    const unsigned long done = LastKnownRequestProcessed(display);
    while (!foreignRuns.empty() && (long)(done - foreignRuns.front().second) > 0) foreignRuns.pop_front();
    if (foreignRuns.size() >= maxForeignRuns) foreignRuns.pop_front();
    foreignRuns.emplace_back(first, next - 1);
}

bool ofXIsForeignError(Display*, const XErrorEvent& error) {
    for (const auto& run : foreignRuns)
        if ((long)(error.serial - run.first) >= 0 && (long)(run.second - error.serial) >= 0) return true;
    return false;
}
