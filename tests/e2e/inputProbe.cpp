// A small program on the framework that prints every hook call it gets, one
// line each, so the end-to-end tests can see what real X input turns into.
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
    void keyDown(int key) override { ofPrintLine("keyDown " + ofToString(key)); }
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
