// Every line a program of this project prints goes through ofReport, which
// alone chooses its stream, so that no part of the programs writes to one
// itself:
//
//   output    the program's fixed lines on standard output, as they stand
//             (the start-up warning, the event group line, the shader
//             capability message, an export's file and command lines, the
//             answers to --help and --version);
//   log       the framework's log, on standard output after its level's
//             prefix ("OF_ERROR: "), only at the threshold and above;
//   message   what a program tells its user beside its window, on standard
//             error after its level's prefix, at every level (the viewer's
//             picture, settings and shader messages);
//   problem   a program's own line about its command line or its run, on
//             standard error as it stands ("quorvane-render: ...");
//   progress  a line rewritten in place on standard error (a terminal's
//             progress line): no line feed, "" takes it away.
//
// Any report may also be shown in the viewer's window: given a `shown`
// text, it goes to the status sink the viewer installs, whatever its kind.
// The lines of standard output can be sent elsewhere (a test captures
// them). Safe to call from any thread.
//
// Nothing reaches a stream raw: whatever a terminal would act on (an
// escape sequence, a carriage return, a byte that is no UTF-8) is written
// as an escape that shows it ("\x1b", see ofPrintable), the line feeds of
// a text of several lines aside; a name put into a text goes through
// ofShownName first, so that it cannot break its line either. Standard
// error is written by a thread of its own (ofOutputQueue): a pipe there
// that nobody reads never stops the thread that reports.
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

/// Log lines below this level print nothing. It is not configurable.
constexpr int OF_LOG_THRESHOLD = OF_LOG_WARNING;

enum class ofReportKind { output, log, message, problem, progress };

/// Reports `text` (one line, without its line feed) as `kind` says, with
/// `level`'s prefix where the kind has one; `shown`, when not empty, goes to
/// the status sink as well (the window's shorter form of the same news: a
/// name shortened), as a failure from OF_LOG_ERROR up.
void ofReport(ofReportKind kind, int level, const std::string& text, const std::string& shown = "");

/// `name` (a file's, a folder's, a word of the command line) as a report
/// shows it: ofPrintable's form, its line feeds escaped too.
std::string ofShownName(const std::string& name);

/// The level's prefix: "OF_VERBOSE: ", "OF_NOTICE: ", "OF_WARNING: ",
/// "OF_ERROR: " or "OF_FATAL_ERROR: ".
const char* ofLevelPrefix(int level);

/// Where the lines bound for standard output go instead, each with its
/// line feed; an empty function restores standard output.
using ofLogSink = std::function<void(const std::string& lineWithNewline)>;
void ofSetLogSink(ofLogSink sink);

/// Where the shown texts of reports go (the viewer's status strip); none by
/// default, and an empty function removes it.
using ofStatusSink = std::function<void(const std::string& shown, bool failure)>;
void ofSetStatusSink(ofStatusSink sink);
