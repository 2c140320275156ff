#include "glTestSupport.h"

#include <FreeImage.h>
#include <GL/glew.h>

#include <cstdlib>
#include <ostream>

#include "ofAppRunner.h"
#include "ofGraphics.h"

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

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

bool writeImageFile(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h, int channels) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, channels * 8);
    if (!dib) return false;
    if (channels == 1) {
        RGBQUAD* palette = FreeImage_GetPalette(dib);
        for (int i = 0; i < 256; ++i) palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    for (int y = 0; y < h; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * channels];
            BYTE* q = line + x * channels;
            if (channels == 1) {
                q[0] = p[0];
            } else {
                q[FI_RGBA_RED] = p[0];
                q[FI_RGBA_GREEN] = p[1];
                q[FI_RGBA_BLUE] = p[2];
                if (channels == 4) q[FI_RGBA_ALPHA] = p[3];
            }
        }
    }
    FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
    bool ok = fif != FIF_UNKNOWN && FreeImage_Save(fif, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}

void saveFrame(const std::string& pngPath) {
    std::vector<Rgba> all = readPixels(0, 0, testWindowWidth, testWindowHeight);
    std::vector<uint8_t> bytes;
    bytes.reserve(all.size() * 3);
    for (const Rgba& c : all) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    writeImageFile(pngPath, bytes, testWindowWidth, testWindowHeight, 3);
}

std::string makeTempDir() {
    char pattern[] = "/tmp/quorvane-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? std::string(dir) : std::string();
}

void GlTest::SetUp() {
    ASSERT_TRUE(openTestWindow()) << "no window or OpenGL context: is the virtual display running (DISPLAY="
                                  << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset") << ")?";
}
