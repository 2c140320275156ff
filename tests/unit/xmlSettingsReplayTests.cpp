// Replays the settings fuzzer's seed corpus and every input it has found
// (fuzz/regressions/settings/) through the normal build of the store, with
// the same round trip the fuzzer checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settingsRoundTrip.h"

namespace fs = std::filesystem;

namespace {

int replayFolder(const std::string& folder) {
    int replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name[0] == '.') continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(settingsRoundTrip(bytes.str()), "") << entry.path();
        ++replayed;
    }
    return replayed;
}

}  // namespace

TEST(SettingsReplay, seedCorpusRoundTrips) {
    EXPECT_GT(replayFolder(QUORVANE_SOURCE_DIR "/fuzz/corpus/settings"), 0) << "the seed corpus is missing";
}

TEST(SettingsReplay, fuzzerFindingsStayFixed) {
    replayFolder(QUORVANE_SOURCE_DIR "/fuzz/regressions/settings");
}
