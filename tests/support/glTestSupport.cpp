// The GL test window and context, frames begun and read back (see glTestSupport.h).
#include "glTestSupport.h"

#include <GL/glew.h>

#include <cstdlib>
#include <ostream>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofImageDecoder.h"
#include "ofPictureSource.h"

bool openTestWindow() {
    static bool open = ofSetupOpenGL(testWindowWidth, testWindowHeight);
    return open;
}

void beginTestFrame(int grey) {
    ofBackground(grey, grey, grey);
    ofBeginFrame(testWindowWidth, testWindowHeight);
}

std::vector<Rgba> readPixels(int x, int y, int w, int h) {
    glFinish();
    std::vector<Rgba> flipped(size_t(w) * size_t(h));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, testWindowHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    std::vector<Rgba> rows(flipped.size());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) rows[size_t(r) * w + c] = flipped[size_t(h - 1 - r) * w + c];
    return rows;
}

Rgba readPixel(int x, int y) { return readPixels(x, y, 1, 1)[0]; }

void saveFrame(const std::string& pngPath) {
    std::vector<Rgba> all = readPixels(0, 0, testWindowWidth, testWindowHeight);
    std::vector<uint8_t> bytes;
    bytes.reserve(all.size() * 3);
    for (const Rgba& c : all) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    writeImageFile(pngPath, bytes, testWindowWidth, testWindowHeight, 3);
}

void GlTest::SetUp() {
    ASSERT_TRUE(openTestWindow()) << "no window or OpenGL context: is the virtual display running (DISPLAY="
                                  << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset") << ")?";
}

void PictureGlTest::SetUp() {
    GlTest::SetUp();
    ofSetPictureSource(&ofSharedImageDecoder());
}

void PictureGlTest::TearDown() { ofSetPictureSource(nullptr); }
