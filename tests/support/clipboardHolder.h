// A program holding the CLIPBOARD for the tests, on a connection and a
// thread of its own: it hands its data over in INCR steps of 64 KB as large
// data goes, or dies half-way, as a holder that crashes mid-transfer does.
#pragma once
#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>

class ClipboardHolder {
public:
    /// Takes the CLIPBOARD on `displayName` with `data` of MIME `type`; with
    /// `dieAfterSteps` > 0 its connection is closed after that many steps.
    ClipboardHolder(const std::string& displayName, const std::string& type, std::string data, int dieAfterSteps = 0);
    ~ClipboardHolder();
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    bool holding() const { return owning; }
    /// Steps sent so far, and whether it has died as asked.
    int steps() const { return sentSteps; }
    bool died() const { return dead; }

private:
    void serve();

    Display* display = nullptr;
    Window window = None;
    Atom typeAtom = None;
    std::string bytes;
    int dieAfter;
    bool owning = false;
    std::atomic<bool> stopping{false}, dead{false};
    std::atomic<int> sentSteps{0};
    std::thread server;
};
