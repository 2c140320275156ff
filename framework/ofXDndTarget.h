// The window as a drop target of the XDND protocol, version 5: it says so
// on the window (XdndAware), answers each position of a drag with whether a
// drop there is taken (XdndStatus, so the source shows the right cursor),
// and on a drop asks the source for its text/uri-list and says when it is
// done with it (XdndFinished).
//
// The source is another program, outside input: its messages may come in
// any order, its window may vanish, its data may never come or be huge. A
// drop waits for its data at most a few seconds and keeps only its first
// megabyte; nothing here waits for the source.
//
// X only, no GLUT; one thread.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ofXSelectionReader.h"

class ofXDndTarget {
public:
    /// A drag hovers at (x, y), window pixels: true when a drop is taken.
    std::function<bool(int x, int y)> hovering;
    /// It left, or was dropped.
    std::function<void()> ended;
    /// The text/uri-list dropped at (x, y); `cut` when only its first part
    /// was taken. True when it was used.
    std::function<bool(int x, int y, const std::string& uriList, bool cut)> dropped;
    std::function<void(const std::string& why)> failed;

    /// Marks `window` (the top-level window) as a drop target; `helper` is
    /// a window of ours with PropertyChangeMask selected, on which the
    /// dropped data is received.
    void setup(Display* display, Window window, Window helper);
    /// Whether the tap should keep `event` for this target (no Xlib calls).
    bool wants(const XEvent& event) const;
    /// Handles an event the tap kept; true when it was this target's.
    bool handle(const XEvent& event, uint64_t now);
    void checkTime(uint64_t now);
    uint64_t nextDeadline() const { return reader.nextDeadline(); }

private:
    void entered(const XClientMessageEvent& message);
    void moved(const XClientMessageEvent& message);
    void left();
    void dropHere(const XClientMessageEvent& message, uint64_t now);
    void dataArrived(const ofXSelectionReader::result& result);
    void send(Atom type, long l1, long l2, long l3, long l4);
    void forgetSource();

    Display* display = nullptr;
    Window window = None, root = None;
    Atom xdndEnter = None, xdndPosition = None, xdndStatus = None, xdndLeave = None, xdndDrop = None,
         xdndFinished = None, xdndTypeList = None, xdndSelection = None, actionCopy = None, uriListType = None;
    Window source = None;  ///< the drag's source, None between drags
    bool offersUris = false;
    bool accepting = false;
    bool dropping = false;
    int lastX = 0, lastY = 0;
    ofXSelectionReader reader;
};
