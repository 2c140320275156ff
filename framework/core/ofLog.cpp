// The log and the single output sink.
#include "ofLog.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

void writeToStdout(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Built on first use, so a line logged from another file's static initialiser already finds a
// working sink.
ofLogSink& sink() {
    static ofLogSink current = writeToStdout;
    return current;
}

// A number outside the four named cases gets the fatal prefix too.
const char* prefixOf(int level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "OF_VERBOSE: ";
        case OF_LOG_NOTICE: return "OF_NOTICE: ";
        case OF_LOG_WARNING: return "OF_WARNING: ";
        case OF_LOG_ERROR: return "OF_ERROR: ";
        default: return "OF_FATAL_ERROR: ";
    }
}

}  // namespace

void ofSetLogSink(ofLogSink newSink) {
    sink() = newSink ? std::move(newSink) : ofLogSink(writeToStdout);
}

void ofLog(int level, const std::string& message) {
    if (level < OF_LOG_THRESHOLD) return;
    sink()(prefixOf(level) + message + "\n");
}

void ofLogf(int level, const char* format, ...) {
    if (level < OF_LOG_THRESHOLD) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up the list it is given, so it gets the copy and `args` stays fresh
    // for the writing pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // An empty result or a failed format leaves `text` empty, and the prefix is still logged
    // alone.
    if (length > 0) {
        // One byte more for the terminating null: 5 characters need 6.
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), size_t(length));
    }
    va_end(args);
    ofLog(level, text);
}

void ofPrintLine(const std::string& line) {
    sink()(line + "\n");
}
