// Time since the program started. Tests can replace the clock so that timing
// rules (a double click within 500 ms, say) are checked without sleeping.
#pragma once
#include <cstdint>
#include <functional>

/// Seconds since start.
float ofGetElapsedTimef();

/// Milliseconds since start.
uint64_t ofGetElapsedTimeMillis();

/// Replaces the clock with `millisSinceStart`; an empty function restores the
/// real steady clock.
void ofSetClockForTesting(std::function<uint64_t()> millisSinceStart);
