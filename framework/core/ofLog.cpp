// The log's front: levels and printf-style text, reported as log lines.
#include "ofLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void ofLog(int level, const std::string& message) { ofReport(ofReportKind::log, level, message); }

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

void ofPrintLine(const std::string& line) { ofReport(ofReportKind::output, OF_LOG_NOTICE, line); }
