// Each program needs only the libraries of what it does: the viewer decodes
// nothing itself (the decoder process does), and the decoder draws nothing.
// A library a program does not need would mean code of another layer has
// reached into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "childProcess.h"
#include "e2eSupport.h"

namespace {

TEST(ProgramLinks, EachProgramNeedsNoLibraryOfAnotherLayer) {
    struct Case {
        const char* program;
        std::vector<const char*> refused;
    } cases[] = {
        {"quorvane", {"libfreeimage", "libseccomp", "libjpeg", "libpng", "libz.", "libEGL"}},
        {"quorvane-decoder", {"libGL", "libOpenGL", "libGLEW", "libglut", "libX11", "libEGL"}},
    };
    for (const Case& c : cases) {
        const ProcessOutput listing = runCaptured({"readelf", "-d", binaryPath(c.program)});
        ASSERT_EQ(listing.status, 0) << listing.out;
        std::string needed;
        for (const std::string& line : linesOf(listing.out))
            if (line.find("(NEEDED)") != std::string::npos) needed += line + "\n";
        ASSERT_FALSE(needed.empty()) << c.program;
        for (const char* library : c.refused)
            EXPECT_EQ(needed.find(library), std::string::npos) << c.program << " needs " << library << ":\n" << needed;
    }
}

}  // namespace
