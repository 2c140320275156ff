// The CLIPBOARD selection held by us (ICCCM): answering TARGETS, TIMESTAMP
// and the one type of data we hold, small data at once and large data in
// INCR steps (a 24-megapixel PNG is far larger than one request may carry).
// Requests that come before the data is made wait for it.
//
// Requestors are outside input: they may vanish mid-transfer, never take a
// step, or ask again and again. Transfers and waiting requests are bounded in
// number and in time, each step is one request sent without waiting, and a
// requestor's window gone is an error we ignore.
//
// X only, no GLUT; one thread.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class ofXClipboardOwner {
public:
    /// `owner` is a window of ours, never mapped, that holds the selection.
    void setup(Display* display, Window owner);
    /// Takes the CLIPBOARD for data of `type` (a MIME type), stamped `time`;
    /// false when the server gave it to no one (an older time, say).
    bool claim(const std::string& type, Time time, uint64_t now);
    /// The data claimed for: the waiting requests are answered.
    void provide(std::shared_ptr<const std::string> data, uint64_t now);
    /// Gives the selection up; waiting requests are refused.
    void release();

    bool wants(const XEvent& event) const;
    bool handle(const XEvent& event, uint64_t now);
    void checkTime(uint64_t now);
    uint64_t nextDeadline() const;

private:
    struct transfer {
        Window requestor;
        Atom property;
        std::shared_ptr<const std::string> data;
        size_t sent = 0;
        bool endSent = false;
        uint64_t deadline;
    };
    void requested(const XSelectionRequestEvent& request, uint64_t now);
    /// Writes what `request` asks for; false when it is refused.
    bool answer(const XSelectionRequestEvent& request, uint64_t now);
    void notify(const XSelectionRequestEvent& request, Atom property);
    void step(transfer& t);
    void endTransfer(size_t index);
    void refuseWaiting();

    Display* display = nullptr;
    Window owner = None;
    Atom clipboard = None, targets = None, timestamp = None, incr = None, dataType = None;
    bool owning = false;
    Time ownedSince = CurrentTime;
    std::shared_ptr<const std::string> data;  ///< null while it is being made
    std::deque<std::pair<XSelectionRequestEvent, uint64_t>> waiting;  ///< with its deadline
    std::vector<transfer> transfers;
    size_t chunkBytes = 0;
};
