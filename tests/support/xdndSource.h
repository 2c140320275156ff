// A drag source of the XDND protocol for the tests, on a connection of its
// own: it enters a target window, moves over it, drops and hands over a
// text/uri-list as a file manager does, or misbehaves as a hostile source
// may (data that never comes, a huge list).
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

class XdndSource {
public:
    /// How the source answers the target's request for the dropped data.
    enum class Serve { normally, never };

    /// Connects to `displayName`; `target` is the target's top-level window
    /// (an X id as xdotool prints it).
    XdndSource(const std::string& displayName, const std::string& target);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    /// The version the target's XdndAware property names; 0 without one.
    long targetVersion() const { return version; }
    /// Enters the target offering `types` (more than three go in XdndTypeList).
    void enter(const std::vector<std::string>& types = {"text/uri-list", "text/plain"});
    /// Moves to (x, y) of the target's window and waits for its XdndStatus:
    /// 1 taken, 0 refused, -1 no answer within 5 s.
    int moveTo(int x, int y);
    /// The action the last XdndStatus accepted with ("" for None).
    std::string lastAction() const { return action; }
    void leave();
    /// Drops, serves `uriList` as asked, and waits up to `waitMs` for
    /// XdndFinished: 1 the drop was taken, 0 refused, -1 no answer.
    int drop(const std::string& uriList, Serve serve = Serve::normally, int waitMs = 15000);
    /// How many times the target asked for the data.
    int requests() const { return asked; }

    /// The file: URI of a path.
    static std::string fileUri(const std::string& path);

private:
    bool waitFor(Atom messageType, XEvent& reply, int timeoutMs, const std::string* uriList, Serve serve);
    void sendToTarget(Atom type, long l1, long l2, long l3, long l4);

    Display* display = nullptr;
    Window target = None, source = None;
    long version = 0;
    Atom enterAtom, positionAtom, statusAtom, leaveAtom, dropAtom, finishedAtom, typeListAtom, selectionAtom,
        copyAtom, awareAtom;
    std::string action;
    int asked = 0;
    Time time = 1;
};
