// Time since start, from the steady clock unless a test replaced it.
#include "ofTime.h"

#include <chrono>

namespace {

const std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();

// An empty function stands for the real clock. Being a local static, it is ready whenever it is
// first asked for.
std::function<uint64_t()>& testClock() {
    static std::function<uint64_t()> clock;
    return clock;
}

}  // namespace

uint64_t ofGetElapsedTimeMillis() {
    if (testClock()) return testClock()();
    auto elapsed = std::chrono::steady_clock::now() - startTime;
    // The cast drops fractions: 1.9 ms elapsed reads as 1.
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

float ofGetElapsedTimef() {
    // The test clock has whole milliseconds, so 1500 gives 1.5; the real clock below keeps finer
    // fractions.
    if (testClock()) return float(testClock()()) / 1000.0f;
    auto elapsed = std::chrono::steady_clock::now() - startTime;
    return std::chrono::duration<float>(elapsed).count();
}

void ofSetClockForTesting(std::function<uint64_t()> millisSinceStart) {
    testClock() = std::move(millisSinceStart);
}
