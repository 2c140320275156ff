// Asking another program for a selection's data (ICCCM): the request, the
// owner's answer, the property read back, whole or in the INCR steps a large
// answer comes in. The owner is outside input: it may answer late, never,
// with more than asked or in an endless trickle, or die half-way. So every
// wait has a deadline, the size a limit, and nothing here waits: events are
// handed in by the main loop and the deadlines checked at its turns.
//
// X only, no GLUT; one thread.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// A property's value as read: the bytes of format 8, or format 32's items
/// (as Xlib gives them, one long each).
struct ofXProperty {
    bool read = false;  ///< false when the window or the property was not there
    Atom type = None;
    int format = 0;
    std::string bytes;
    std::vector<long> items;
    bool cut = false;  ///< more than the limit was there
};
/// Reads `property` of `window`, at most `maxBytes`; deleted after when
/// `remove` and all of it was read.
ofXProperty ofXReadProperty(Display* display, Window window, Atom property, size_t maxBytes, bool remove);

class ofXSelectionReader {
public:
    struct limits {
        size_t maxBytes = 1 << 20;
        bool keepCut = false;           ///< more than maxBytes: the first part, not a failure
        uint64_t answerMillis = 5000;   ///< from the request to the owner's answer
        uint64_t stepMillis = 5000;     ///< between two INCR steps
        uint64_t totalMillis = 60000;   ///< the whole transfer
    };
    /// How it ended: the data of `target` (cut: only its first part came),
    /// or `why` it did not come.
    struct result {
        bool ok = false;
        Atom target = None;
        std::string data;
        bool cut = false;
        std::string why;
    };

    /// `requestor` is a window of ours that has PropertyChangeMask
    /// selected; `property` the one of its properties this reader uses.
    void setup(Display* display, Window requestor, Atom property, Atom incrType);
    /// Asks the owner of `selection` for the first of `targets` it gives,
    /// stamped `time`; a transfer still running is dropped.
    void start(Atom selection, const std::vector<Atom>& targets, Time time, const limits& limits, uint64_t now,
               std::function<void(const result&)> done);
    /// Drops the transfer running, if any, without an answer.
    void cancel();
    bool busy() const { return stage != idle; }

    /// True when `event` belonged to this reader (then it is handled).
    bool handle(const XEvent& event, uint64_t now);
    /// Ends a transfer whose deadline has passed.
    void checkTime(uint64_t now);
    /// When checkTime has something to do next (elapsed ms); 0 for never.
    uint64_t nextDeadline() const;

private:
    enum stageType { idle, waitingAnswer, waitingSteps };
    void askNext(uint64_t now);
    void answered(const XSelectionEvent& event, uint64_t now);
    void stepArrived(uint64_t now);
    void finish(bool ok, const std::string& why);

    Display* display = nullptr;
    Window requestor = None;
    Atom property = None, incrType = None;
    stageType stage = idle;
    Atom selection = None;
    std::vector<Atom> targets;
    size_t nextTarget = 0;
    Time time = CurrentTime;
    limits bounds;
    uint64_t stepDeadline = 0, totalDeadline = 0;
    result outcome;
    std::function<void(const result&)> done;
};
