// A small program on the framework that prints every hook call it gets, one
// line each, so the end-to-end tests can see what real X input turns into.
#include <memory>

#include "ofClipboard.h"
#include "ofMain.h"

namespace {

class inputProbe : public ofBaseApp {
    bool announcedFrame = false;
    void setup() override {
        ofBackground(40, 90, 160);
        ofSetWindowTitle("input probe");
        ofSetFrameRate(60);
        ofSetVerticalSync(true);
        ofPrintLine("setup " + ofToString(ofGetWidth()) + "x" + ofToString(ofGetHeight()));
    }
    void draw() override {
        ofSetColor(255, 255, 0);
        ofRect(100, 100, 50, 50);
        if (!announcedFrame) ofPrintLine("first frame");
        announcedFrame = true;
    }
    void keyDown(int key) override {
        ofPrintLine("keyDown " + ofToString(key));
        // The clipboard: taken with Ctrl+C, its data made at 'p' (the
        // pattern of clipboardPattern, many INCR steps long), asked for
        // with Ctrl+V.
        if (key == ofControlKey('c')) ofPrintLine(std::string("claimed ") + (ofClaimClipboard("image/png") ? "1" : "0"));
        if (key == 'p') ofProvideClipboard(std::make_shared<const std::string>(pattern()));
        if (key == ofControlKey('v')) ofRequestClipboard({"image/png", "text/uri-list"});
    }
    static std::string pattern() {
        std::string bytes(3 * 1024 * 1024 + 17, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + i / 4096) & 0xff);
        return bytes;
    }
    // A drop is taken on the left half of the window.
    bool dragHovering(int x, int y) override {
        line("dragHovering", x, y, x < 640 ? 1 : 0);
        return x < 640;
    }
    void dragEnded() override { ofPrintLine("dragEnded"); }
    bool filesDropped(int x, int y, const std::vector<std::string>& uris) override {
        ofPrintLine("filesDropped " + ofToString(x) + " " + ofToString(y) + " " + ofToString(int(uris.size())) + " " +
                    (uris.empty() ? "" : uris.front()));
        return !uris.empty();
    }
    void dropFailed(const std::string& why) override { ofPrintLine("dropFailed " + why); }
    void clipboardReceived(const std::string& type, const std::string& data) override {
        ofPrintLine("clipboardReceived " + type + " " + ofToString(int(data.size())) +
                    (data == pattern() ? " pattern" : ""));
    }
    void clipboardFailed(const std::string& why) override { ofPrintLine("clipboardFailed " + why); }
    void mouseDrag(int x, int y, int button) override { line("mouseDrag", x, y, button); }
    void mouseDown(int x, int y, int button) override { line("mouseDown", x, y, button); }
    void mouseUpAt(int x, int y, int button) override { line("mouseUpAt", x, y, button); }
    void mouseUp() override { ofPrintLine("mouseUp"); }
    void line(const char* what, int x, int y, int button) {
        ofPrintLine(std::string(what) + " " + ofToString(x) + " " + ofToString(y) + " " + ofToString(button));
    }
};

}  // namespace

int main() {
    if (!ofSetupOpenGL(1280, 720)) return 1;
    static inputProbe app;
    ofRunApp(&app);
}
