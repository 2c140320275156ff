// What the main loop is asked to do between frames. The loop draws a frame
// only when one is due: when something asked for one (an input event, a
// value the frame shows changing, a window that needs its pixels again), or
// a time stated before has come. With nothing due it sleeps in its wait for
// events, which also wakes for the descriptors watched here (a file watch,
// say), so a program at rest costs nothing.
//
// GL-free and window-free: the application and the back end meet here, and
// code that merely asks for frames links no window system.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// A frame (update, draw, swap) at the next turn the frame rate allows.
void ofRequestRedraw();
/// A frame once ofGetElapsedTimeMillis() reaches `elapsedMillis` (at once
/// when it has); every time stated is kept until it has passed.
void ofRedrawAt(uint64_t elapsedMillis);
/// Takes back a time stated with ofRedrawAt (one that is no longer due:
/// an animation paused, say); nothing when none was stated.
void ofCancelRedrawAt(uint64_t elapsedMillis);

/// Calls `onReadable` from the main loop, between frames, whenever `fd`
/// has something to read; the call reads it (or the loop spins). Watching
/// `fd` again replaces its callback.
void ofWatchDescriptor(int fd, std::function<void()> onReadable);
void ofUnwatchDescriptor(int fd);

// For the window back end's loop.

/// Milliseconds until a frame is due at `now` (elapsed ms): 0 when one is
/// due already, -1 when none is.
long long ofMillisUntilDue(uint64_t now);
/// A frame starts at `now`: what was due by then is done with.
void ofStartDueFrame(uint64_t now);

struct ofWatchedDescriptor {
    int fd;
    std::function<void()> onReadable;
};
/// A copy, so that a callback may watch or unwatch while the loop runs
/// through them.
std::vector<ofWatchedDescriptor> ofWatchedDescriptors();

/// Notes that an input event arrived now.
void ofNoteInput();
/// What tells whether the program still works on something that will ask
/// for a frame when done (a picture decoding beside the window): the frame
/// log says no frame is resting while it does. Empty: nothing ever is.
void ofSetBusyCheck(std::function<bool()> busy);
/// Notes that a frame was shown. When the environment names a file in
/// QUORVANE_FRAME_LOG (tests do), one line is added to it per frame:
/// "<frames shown> <when shown> <last input> <resting>", the two times in
/// milliseconds of the system's monotonic clock (the test's steady clock),
/// the last input 0 before any, resting 1 when no further frame is due
/// right away and nothing that will ask for one is under way (see
/// ofSetBusyCheck), so a test knows the screen is steady without counting
/// swaps or sleeping.
void ofNoteFrameShown();
/// Words the program adds at the end of each frame log line from now on
/// (what the frame showed, for a test to read; "" adds nothing).
void ofSetFrameLogNote(const std::string& note);
