// The one place that writes to the standard streams: every text made
// printable here, standard error written by its queue's thread.
#include "ofReport.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "ofOutputQueue.h"
#include "ofPrintable.h"

namespace {

std::mutex sinksLock;
ofLogSink outputSink;
ofStatusSink statusSink;

void write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Standard error, never waited on: a pipe there that nobody reads stops
// neither the window nor the renderer (what does not fit is dropped).
void toErrors(const std::string& text) { ofStandardErrorQueue().write(text); }

// `text` as it may reach a terminal: its lines kept, everything else a
// terminal would act on escaped.
std::string printableLines(const std::string& text) {
    std::string out;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        out += ofPrintable(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        out += '\n';
        start = end + 1;
    }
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

std::string ofShownName(const std::string& name) { return ofPrintable(name); }

void ofReport(ofReportKind kind, int level, const std::string& raw, const std::string& shown) {
    const std::string text = kind == ofReportKind::progress ? ofPrintable(raw) : printableLines(raw);
    switch (kind) {
        case ofReportKind::output: toOutput(text + "\n"); break;
        case ofReportKind::log:
            if (level >= OF_LOG_THRESHOLD) toOutput(ofLevelPrefix(level) + text + "\n");
            break;
        case ofReportKind::message: toErrors(ofLevelPrefix(level) + text + "\n"); break;
        case ofReportKind::problem: toErrors(text + "\n"); break;
        case ofReportKind::progress: toErrors("\r" + text + "\033[K"); break;
    }
    if (shown.empty()) return;
    ofStatusSink sink;
    {
        std::lock_guard<std::mutex> hold(sinksLock);
        sink = statusSink;
    }
    if (sink) sink(ofPrintable(shown), level >= OF_LOG_ERROR);
}

void ofSetLogSink(ofLogSink sink) {
    std::lock_guard<std::mutex> hold(sinksLock);
    outputSink = std::move(sink);
}

void ofSetStatusSink(ofStatusSink sink) {
    std::lock_guard<std::mutex> hold(sinksLock);
    statusSink = std::move(sink);
}
