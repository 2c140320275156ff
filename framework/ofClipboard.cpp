// The clipboard calls, handed to the window back end that opened a window.
#include "ofClipboard.h"

namespace {

ofClipboardBackEnd* clipboardBackEnd = nullptr;

}  // namespace

void ofSetClipboardBackEnd(ofClipboardBackEnd* backEnd) { clipboardBackEnd = backEnd; }

bool ofClaimClipboard(const std::string& type) { return clipboardBackEnd && clipboardBackEnd->claim(type); }

void ofProvideClipboard(std::shared_ptr<const std::string> data) {
    if (clipboardBackEnd) clipboardBackEnd->provide(std::move(data));
}

void ofReleaseClipboard() {
    if (clipboardBackEnd) clipboardBackEnd->release();
}

bool ofRequestClipboard(const std::vector<std::string>& types) {
    return clipboardBackEnd && clipboardBackEnd->request(types);
}
