// The owner's side of CLIPBOARD transfers.
#include "ofXClipboardOwner.h"

#include <X11/Xatom.h>

#include <algorithm>

#include "ofXEventTap.h"

namespace {

// Requests that may wait for the data, and how long: making a 24-megapixel
// copy takes seconds, and a requestor that asked then waits for it.
constexpr size_t maxWaiting = 16;
constexpr uint64_t waitMillis = 60000;
// Transfers in steps at once, and how long a requestor may take to ask for
// the next step before the transfer is given up.
constexpr size_t maxTransfers = 8;
constexpr uint64_t stepMillis = 10000;
// The largest step: well below what one request may carry.
constexpr size_t largestChunk = 1 << 20;

}  // namespace

void ofXClipboardOwner::setup(Display* d, Window w) {
    display = d;
    owner = w;
    const char* names[] = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "INCR"};
    Atom atoms[4];
    XInternAtoms(display, const_cast<char**>(names), 4, False, atoms);
    clipboard = atoms[0];
    targets = atoms[1];
    timestamp = atoms[2];
    incr = atoms[3];
    // A request is at most this many 4-byte units (with BIG-REQUESTS more).
    long units = XExtendedMaxRequestSize(display);
    if (units <= 0) units = XMaxRequestSize(display);
    chunkBytes = std::min<size_t>(largestChunk, size_t(units) * 4 - 1024);
}

bool ofXClipboardOwner::claim(const std::string& type, Time time, uint64_t) {
    refuseWaiting();
    data.reset();
    dataType = XInternAtom(display, type.c_str(), False);
    XSetSelectionOwner(display, clipboard, owner, time);
    owning = XGetSelectionOwner(display, clipboard) == owner;
    ownedSince = time;
    return owning;
}

void ofXClipboardOwner::provide(std::shared_ptr<const std::string> d, uint64_t now) {
    if (!owning) return;
    data = std::move(d);
    std::deque<std::pair<XSelectionRequestEvent, uint64_t>> ready;
    ready.swap(waiting);
    for (const auto& request : ready) notify(request.first, answer(request.first, now) ? request.first.property : None);
    XFlush(display);
}

void ofXClipboardOwner::release() {
    refuseWaiting();
    data.reset();
    if (owning && XGetSelectionOwner(display, clipboard) == owner) XSetSelectionOwner(display, clipboard, None, ownedSince);
    owning = false;
    XFlush(display);
}

bool ofXClipboardOwner::wants(const XEvent& event) const {
    if (event.type == SelectionRequest) return event.xselectionrequest.owner == owner;
    if (event.type == SelectionClear) return event.xselectionclear.window == owner;
    if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
        for (const transfer& t : transfers)
            if (t.requestor == event.xproperty.window && t.property == event.xproperty.atom) return true;
    return false;
}

bool ofXClipboardOwner::handle(const XEvent& event, uint64_t now) {
    if (event.type == SelectionRequest && event.xselectionrequest.owner == owner) {
        requested(event.xselectionrequest, now);
        return true;
    }
    if (event.type == SelectionClear && event.xselectionclear.window == owner) {
        // Another program took it. Transfers begun go on (they hold the data).
        if (event.xselectionclear.selection == clipboard) {
            refuseWaiting();
            owning = false;
            data.reset();
        }
        return true;
    }
    if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
        for (size_t i = 0; i < transfers.size(); ++i) {
            transfer& t = transfers[i];
            if (t.requestor != event.xproperty.window || t.property != event.xproperty.atom) continue;
            // The empty step taken: done. Otherwise the next one.
            if (t.endSent) {
                endTransfer(i);
            } else {
                t.deadline = now + stepMillis;
                step(t);
            }
            return true;
        }
    }
    return false;
}

void ofXClipboardOwner::requested(const XSelectionRequestEvent& request, uint64_t now) {
    XSelectionRequestEvent r = request;
    if (r.property == None) r.property = r.target;  // an old client
    const bool ours = owning && r.selection == clipboard &&
                      (r.time == CurrentTime || ownedSince == CurrentTime || long(r.time - ownedSince) >= 0);
    if (ours && r.target == dataType && !data) {
        if (waiting.size() < maxWaiting) {
            waiting.emplace_back(r, now + waitMillis);
            return;
        }
        notify(r, None);
        return;
    }
    notify(r, ours && answer(r, now) ? r.property : None);
}

bool ofXClipboardOwner::answer(const XSelectionRequestEvent& r, uint64_t now) {
    ofXForeignRequests foreign(display);
    if (r.target == targets) {
        const long list[] = {long(targets), long(timestamp), long(dataType)};
        XChangeProperty(display, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 3);
        return true;
    }
    if (r.target == timestamp) {
        const long time = long(ownedSince);
        XChangeProperty(display, r.requestor, r.property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        return true;
    }
    if (r.target != dataType || !data) return false;
    if (data->size() <= chunkBytes) {
        XChangeProperty(display, r.requestor, r.property, dataType, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
        return true;
    }
    // In steps: the size first; each step follows the requestor's deletion
    // of the last.
    transfers.erase(std::remove_if(transfers.begin(), transfers.end(),
                                   [&](const transfer& t) { return t.requestor == r.requestor && t.property == r.property; }),
                    transfers.end());
    if (transfers.size() >= maxTransfers) return false;
    if (r.requestor != owner) XSelectInput(display, r.requestor, PropertyChangeMask);
    const long size = long(std::min<size_t>(data->size(), 0x7fffffff));
    XChangeProperty(display, r.requestor, r.property, incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    transfers.push_back({r.requestor, r.property, data, 0, false, now + stepMillis});
    return true;
}

void ofXClipboardOwner::notify(const XSelectionRequestEvent& r, Atom property) {
    XEvent event{};
    event.xselection.type = SelectionNotify;
    event.xselection.display = display;
    event.xselection.requestor = r.requestor;
    event.xselection.selection = r.selection;
    event.xselection.target = r.target;
    event.xselection.property = property;
    event.xselection.time = r.time;
    ofXForeignRequests foreign(display);
    XSendEvent(display, r.requestor, False, NoEventMask, &event);
    XFlush(display);
}

void ofXClipboardOwner::step(transfer& t) {
    const size_t count = std::min(chunkBytes, t.data->size() - t.sent);
    ofXForeignRequests foreign(display);
    XChangeProperty(display, t.requestor, t.property, dataType, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.data->data() + t.sent), int(count));
    t.sent += count;
    t.endSent = count == 0;
    XFlush(display);
}

void ofXClipboardOwner::checkTime(uint64_t now) {
    while (!waiting.empty() && waiting.front().second <= now) {
        notify(waiting.front().first, None);
        waiting.pop_front();
    }
    for (size_t i = transfers.size(); i-- > 0;)
        if (transfers[i].deadline <= now) endTransfer(i);
}

uint64_t ofXClipboardOwner::nextDeadline() const {
    uint64_t next = 0;
    auto earliest = [&next](uint64_t t) { next = next == 0 ? t : std::min(next, t); };
    if (!waiting.empty()) earliest(waiting.front().second);
    for (const transfer& t : transfers) earliest(t.deadline);
    return next;
}

void ofXClipboardOwner::endTransfer(size_t index) {
    const Window requestor = transfers[index].requestor;
    transfers.erase(transfers.begin() + long(index));
    const bool stillUsed = std::any_of(transfers.begin(), transfers.end(),
                                       [requestor](const transfer& t) { return t.requestor == requestor; });
    if (requestor == owner || stillUsed) return;
    ofXForeignRequests foreign(display);
    XSelectInput(display, requestor, NoEventMask);
}

void ofXClipboardOwner::refuseWaiting() {
    while (!waiting.empty()) {
        notify(waiting.front().first, None);
        waiting.pop_front();
    }
}
