// GL test fixture: one real window and OpenGL context for the whole test
// program (under the test run's virtual display), pixels read back from the
// frame being drawn.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pictureFiles.h"  // Rgba, writeImageFile
#include "tempFolder.h"    // makeTempDir

/// Width and height of the test window.
constexpr int testWindowWidth = 1280, testWindowHeight = 720;

/// Opens the window once; false when there is no display or GL context.
bool openTestWindow();

/// Starts a frame as the main loop does: viewport, clear to the background
/// colour (grey 127 unless `background` says otherwise), pixel projection.
void beginTestFrame(int backgroundGrey = 127);

/// Pixels of the frame drawn so far, in window coordinates (top-left origin),
/// row by row from the top.
std::vector<Rgba> readPixels(int x, int y, int w, int h);
Rgba readPixel(int x, int y);

/// Saves the whole current frame as a PNG, to look at when a test fails.
void saveFrame(const std::string& pngPath);

/// Every test that draws derives from this; it fails (never skips) when no
/// context can be had.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

/// A test that draws pictures loaded by name, as the programs load them: the
/// decoder process installed as the framework's picture source while it
/// runs (its program needs quorvane-decoder: see PICTURES in
/// tests/CMakeLists.txt).
class PictureGlTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
