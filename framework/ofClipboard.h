// The clipboard, as the application asks for it: taking it with data of one
// type (made now or a little later), and asking whoever holds it for data.
// What arrives comes to the application's hooks (ofBaseApp.h) from the main
// loop, never inside these calls, and none of them waits for another program.
//
// The window back end that opened a window carries these out; without one
// (a program that opens none) each answers false and nothing follows.
#pragma once
#include <memory>
#include <string>
#include <vector>

/// Takes the clipboard now for data of the MIME `type`, which follows with
/// ofProvideClipboard: programs that ask for it before then wait for it (a
/// while, then they are refused). False when the clipboard could not be had.
bool ofClaimClipboard(const std::string& type);
/// The data claimed for: given to every program that asks, until another
/// program takes the clipboard.
void ofProvideClipboard(std::shared_ptr<const std::string> data);
/// Gives the clipboard up (the data claimed for cannot be made): programs
/// waiting for it are refused.
void ofReleaseClipboard();

/// Asks the clipboard's holder for data of the first of `types` (MIME types,
/// most wanted first) it gives; a request still running is dropped. The
/// answer comes to clipboardReceived or clipboardFailed. False when it
/// cannot be asked.
bool ofRequestClipboard(const std::vector<std::string>& types);

/// The window back end's side of it.
class ofClipboardBackEnd {
public:
    virtual ~ofClipboardBackEnd() = default;
    virtual bool claim(const std::string& type) = 0;
    virtual void provide(std::shared_ptr<const std::string> data) = 0;
    virtual void release() = 0;
    virtual bool request(const std::vector<std::string>& types) = 0;
};
/// Makes `backEnd` the one these calls reach (nullptr: none).
void ofSetClipboardBackEnd(ofClipboardBackEnd* backEnd);
