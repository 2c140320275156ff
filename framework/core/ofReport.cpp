// The one place that writes to the standard streams.
#include "ofReport.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex sinksLock;
ofLogSink outputSink;
ofStatusSink statusSink;

void write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void toOutput(const std::string& line) {
    ofLogSink sink;
    {
        std::lock_guard<std::mutex> hold(sinksLock);
        sink = outputSink;
    }
    if (sink) sink(line);
    else write(stdout, line);
}

}  // namespace

const char* ofLevelPrefix(int level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "OF_VERBOSE: ";
        case OF_LOG_NOTICE: return "OF_NOTICE: ";
        case OF_LOG_WARNING: return "OF_WARNING: ";
        case OF_LOG_ERROR: return "OF_ERROR: ";
        default: return "OF_FATAL_ERROR: ";
    }
}

void ofReport(ofReportKind kind, int level, const std::string& text, const std::string& shown) {
    switch (kind) {
        case ofReportKind::output: toOutput(text + "\n"); break;
        case ofReportKind::log:
            if (level >= OF_LOG_THRESHOLD) toOutput(ofLevelPrefix(level) + text + "\n");
            break;
        case ofReportKind::message: write(stderr, ofLevelPrefix(level) + text + "\n"); break;
        case ofReportKind::problem: write(stderr, text + "\n"); break;
        case ofReportKind::progress: write(stderr, "\r" + text + "\033[K"); break;
    }
    if (shown.empty()) return;
    ofStatusSink sink;
    {
        std::lock_guard<std::mutex> hold(sinksLock);
        sink = statusSink;
    }
    if (sink) sink(shown, level >= OF_LOG_ERROR);
}

void ofSetLogSink(ofLogSink sink) {
    std::lock_guard<std::mutex> hold(sinksLock);
    outputSink = std::move(sink);
}

void ofSetStatusSink(ofStatusSink sink) {
    std::lock_guard<std::mutex> hold(sinksLock);
    statusSink = std::move(sink);
}
