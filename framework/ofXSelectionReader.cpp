// The requestor's side of a selection transfer.
#include "ofXSelectionReader.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <utility>

ofXProperty ofXReadProperty(Display* display, Window window, Atom property, size_t maxBytes, bool remove) {
    ofXProperty value;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Lengths are in 32-bit units; one more than the limit shows whether
    // there is more.
    const long units = long(std::min<size_t>(maxBytes / 4 + 1, 0x3fffffff));
    if (XGetWindowProperty(display, window, property, 0, units, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
        return value;
    }
    value.read = type != None;
    value.type = type;
    value.format = format;
    if (data && format == 8) {
        value.bytes.assign(reinterpret_cast<const char*>(data), count);
    } else if (data && format == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        value.items.assign(items, items + count);
    } else if (data && format == 16) {
        value.bytes.assign(reinterpret_cast<const char*>(data), count * 2);
    }
    if (data) XFree(data);
    const size_t size = format == 8 ? value.bytes.size() : format == 16 ? value.bytes.size() : value.items.size() * 4;
    if (after > 0 || size > maxBytes) {
        value.cut = true;
        if (format == 8 && value.bytes.size() > maxBytes) value.bytes.resize(maxBytes);
    }
    if (remove && !value.cut) XDeleteProperty(display, window, property);
    return value;
}

void ofXSelectionReader::setup(Display* d, Window window, Atom p, Atom incr) {
    display = d;
    requestor = window;
    property = p;
    incrType = incr;
}

void ofXSelectionReader::start(Atom sel, const std::vector<Atom>& wanted, Time t, const limits& l, uint64_t now,
                               std::function<void(const result&)> whenDone) {
    cancel();
    selection = sel;
    targets = wanted;
    nextTarget = 0;
    time = t;
    bounds = l;
    done = std::move(whenDone);
    outcome = result();
    totalDeadline = now + bounds.totalMillis;
    askNext(now);
}

void ofXSelectionReader::cancel() {
    if (stage == idle) return;
    stage = idle;
    done = nullptr;
    // A step that may still come finds no property of ours to fill.
    XDeleteProperty(display, requestor, property);
}

void ofXSelectionReader::askNext(uint64_t now) {
    if (nextTarget >= targets.size()) {
        finish(false, "it holds nothing of the kinds asked for");
        return;
    }
    if (XGetSelectionOwner(display, selection) == None) {
        finish(false, "nothing is there");
        return;
    }
    outcome.target = targets[nextTarget++];
    XDeleteProperty(display, requestor, property);
    XConvertSelection(display, selection, outcome.target, property, requestor, time);
    XFlush(display);
    stage = waitingAnswer;
    stepDeadline = now + bounds.answerMillis;
}

bool ofXSelectionReader::handle(const XEvent& event, uint64_t now) {
    if (event.type == SelectionNotify && event.xselection.requestor == requestor &&
        event.xselection.selection == selection && (event.xselection.property == property ||
                                                    event.xselection.property == None)) {
        if (stage == waitingAnswer && event.xselection.target == outcome.target) answered(event.xselection, now);
        return true;
    }
    if (event.type == PropertyNotify && event.xproperty.window == requestor && event.xproperty.atom == property) {
        if (stage == waitingSteps && event.xproperty.state == PropertyNewValue) stepArrived(now);
        return true;
    }
    return false;
}

void ofXSelectionReader::answered(const XSelectionEvent& event, uint64_t now) {
    if (event.property == None) {
        askNext(now);  // refused: the next kind
        return;
    }
    ofXProperty value = ofXReadProperty(display, requestor, property, bounds.maxBytes, true);
    if (!value.read) {
        finish(false, "its answer was empty");
        return;
    }
    if (value.type == incrType) {
        // Large data comes in steps: each starts when we delete the last.
        XDeleteProperty(display, requestor, property);
        XFlush(display);
        stage = waitingSteps;
        stepDeadline = now + bounds.stepMillis;
        return;
    }
    // Data of another type than asked for (some holders give what they hold
    // whatever is asked) is no answer: the next kind.
    if (value.type != outcome.target) {
        XDeleteProperty(display, requestor, property);
        askNext(now);
        return;
    }
    outcome.data = std::move(value.bytes);
    if (value.cut) {
        XDeleteProperty(display, requestor, property);
        if (!bounds.keepCut) return finish(false, "it holds more than " + std::to_string(bounds.maxBytes >> 20) + " MB");
        outcome.cut = true;
    }
    finish(true, "");
}

void ofXSelectionReader::stepArrived(uint64_t now) {
    const size_t room = bounds.maxBytes - std::min(bounds.maxBytes, outcome.data.size());
    ofXProperty value = ofXReadProperty(display, requestor, property, room, true);
    if (!value.read) return;  // deleted again, or a stale notice
    if (value.type != outcome.target) {
        XDeleteProperty(display, requestor, property);
        return finish(false, "it came as another kind than asked for");
    }
    if (value.cut) XDeleteProperty(display, requestor, property);
    XFlush(display);
    if (value.bytes.empty() && !value.cut) return finish(true, "");  // the empty step ends it
    outcome.data += value.bytes;
    if (value.cut) {
        if (!bounds.keepCut) return finish(false, "it holds more than " + std::to_string(bounds.maxBytes >> 20) + " MB");
        outcome.cut = true;
        return finish(true, "");
    }
    stepDeadline = now + bounds.stepMillis;
}

void ofXSelectionReader::checkTime(uint64_t now) {
    if (stage == idle) return;
    if (now >= totalDeadline) return finish(false, "it did not come in time");
    if (now < stepDeadline) return;
    if (stage == waitingAnswer) finish(false, "its holder did not answer");
    else finish(false, "its holder stopped sending it");
}

uint64_t ofXSelectionReader::nextDeadline() const {
    return stage == idle ? 0 : std::min(stepDeadline, totalDeadline);
}

void ofXSelectionReader::finish(bool ok, const std::string& why) {
    const bool wasWaitingSteps = stage == waitingSteps;
    stage = idle;
    if (!ok && wasWaitingSteps) XDeleteProperty(display, requestor, property);
    outcome.ok = ok;
    outcome.why = why;
    if (!ok) outcome.data.clear();
    std::function<void(const result&)> callback = std::move(done);
    done = nullptr;
    if (callback) callback(outcome);
}
