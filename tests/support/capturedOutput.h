// Collects every line bound for standard output (the log and the fixed
// lines) while the object lives, instead of writing them there.
#pragma once
#include <string>
#include <vector>

#include "ofLog.h"

struct CapturedOutput {
    std::vector<std::string> lines;  ///< each with its line feed
    CapturedOutput() {
        ofSetLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~CapturedOutput() { ofSetLogSink(nullptr); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    /// Everything printed, in order.
    std::string all() const {
        std::string text;
        for (const std::string& line : lines) text += line;
        return text;
    }
};
