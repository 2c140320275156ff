// The framework's log: five levels, a fixed threshold (warnings and worse
// are printed), one line per message on standard output, flushed at once;
// and the plain lines of standard output. Both are reports (ofReport.h),
// which choose the stream, so the output order is the order of events and
// a test can capture the lines.
#pragma once
#include <string>

#include "ofReport.h"

/// Logs `message` with the level's prefix ("OF_ERROR: " ...) when the level
/// reaches the threshold.
void ofLog(int level, const std::string& message);

/// printf-style form; the format is always a literal of ours, never data.
void ofLogf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Writes one line of standard output without prefix (a line feed is added).
void ofPrintLine(const std::string& line);
