// The log: five levels, a fixed threshold (warnings and worse are printed),
// one line per message on standard output, flushed at once.
//
// Every line the program prints goes through one sink, the prefixed log lines
// and the few plain lines alike, so the output order is the order of events
// and a test can capture all of it.
#pragma once
#include <functional>
#include <string>

enum ofLogLevel {
    OF_LOG_VERBOSE = 0,
    OF_LOG_NOTICE = 1,
    OF_LOG_WARNING = 2,
    OF_LOG_ERROR = 3,
    OF_LOG_FATAL_ERROR = 4,
};

/// Messages below this level print nothing. It is not configurable.
constexpr int OF_LOG_THRESHOLD = OF_LOG_WARNING;

/// Logs `message` with the level's prefix ("OF_ERROR: " ...) when the level
/// reaches the threshold.
void ofLog(int level, const std::string& message);

/// printf-style form; the format is always a literal of ours, never data.
void ofLogf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Writes one line without prefix (a line feed is added).
void ofPrintLine(const std::string& line);

/// Where finished lines go (each with its line feed). The default writes to
/// standard output and flushes. Passing an empty function restores the default.
using ofLogSink = std::function<void(const std::string& lineWithNewline)>;
void ofSetLogSink(ofLogSink sink);
