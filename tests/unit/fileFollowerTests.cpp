// The viewer's file follower on real folders and real inotify, with the
// clock passed in: when a shader rebuild and a new listing of the pictures
// folder fall due, how events are gathered into them, and that a flood of
// changes makes one listing, not thousands.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fileFollower.h"
#include "ofMainLoop.h"
#include "tempFolder.h"

namespace fs = std::filesystem;

namespace {

class FileFollower : public ::testing::Test {
protected:
    TempFolder folder{{"shaders/", "images/", "images/a.png", "images/b.png"}};
    fileFollower follower;

    void SetUp() override {
        follower.start({folder.path("shaders/myShader.vert"), folder.path("shaders/myShader.frag")},
                       folder.path("images"));
    }
    void write(const std::string& relative, const std::string& text = "x") {
        ASSERT_TRUE(writeFile(folder.path(relative), text)) << relative;
    }
    /// The follower reads what its watches have, at `now`.
    void gatherAt(uint64_t now) {
        // A flood is read in bounded pieces; the main loop would call again.
        for (int i = 0; i < 50; ++i) follower.gather(now);
    }
};

}  // namespace

TEST_F(FileFollower, AShaderIsRebuiltOnceItsFilesHaveBeenStillForAHundredMilliseconds) {
    write("shaders/myShader.frag");
    gatherAt(1000);
    EXPECT_FALSE(follower.take(1099).rebuildShader);
    // Another event before that puts it off again.
    write("shaders/myShader.vert");
    gatherAt(1080);
    EXPECT_FALSE(follower.take(1179).rebuildShader);
    EXPECT_TRUE(follower.take(1180).rebuildShader);
    EXPECT_FALSE(follower.take(2000).rebuildShader) << "taken twice";

    // A save that renames a new file over the old one counts, other files
    // in the folder do not.
    write("shaders/notes.txt");
    gatherAt(3000);
    EXPECT_FALSE(follower.take(4000).rebuildShader);
    write("shaders/myShader.frag.new");
    fs::rename(folder.path("shaders/myShader.frag.new"), folder.path("shaders/myShader.frag"));
    gatherAt(5000);
    EXPECT_TRUE(follower.take(5100).rebuildShader);
    // And so does a file that goes.
    fs::remove(folder.path("shaders/myShader.frag"));
    gatherAt(6000);
    EXPECT_TRUE(follower.take(6100).rebuildShader);
}

TEST_F(FileFollower, PictureChangesMakeOneListingAtMostFourTimesASecondNamingWhatChanged) {
    write("images/c.png");
    fs::remove(folder.path("images/a.png"));
    gatherAt(1000);
    EXPECT_FALSE(follower.take(1049).relist);
    // Due: the folder is read on the listing's thread, and the lists are
    // made from it once it is complete.
    EXPECT_FALSE(follower.take(1050).relist);
    follower.waitForListing();
    fileFollower::work due = follower.take(1060);
    EXPECT_TRUE(due.relist);
    ASSERT_TRUE(due.listing);
    EXPECT_EQ(due.listing->entryCount(), 2);
    EXPECT_EQ(due.listing->entryName(1), "c.png");
    EXPECT_FALSE(due.everyPicture);
    EXPECT_EQ(due.changedPictures, (std::set<std::string>{"a.png", "c.png"}));
    EXPECT_FALSE(follower.take(1061).relist) << "taken twice";

    // Two thousand files soon after: one listing, a quarter second after the
    // last one at the earliest.
    for (int i = 0; i < 2000; ++i) write("images/many" + std::to_string(i) + ".png");
    gatherAt(1100);
    follower.take(1299);
    follower.waitForListing();
    EXPECT_FALSE(follower.take(1299).relist);
    follower.take(1300);
    follower.waitForListing();
    due = follower.take(1300);
    EXPECT_TRUE(due.relist);
    ASSERT_TRUE(due.listing);
    EXPECT_EQ(due.listing->entryCount(), 2002);  // b, c and the copies
    EXPECT_TRUE(due.everyPicture || due.changedPictures.count("many1999.png"));
    follower.take(5000);
    follower.waitForListing();
    EXPECT_FALSE(follower.take(5000).relist);
}

TEST(FileFollowerWithoutFolders, FollowsNothingAndNothingFallsDue) {
    fileFollower follower;
    follower.start({"/nonexistent/shaders/myShader.vert"}, "/nonexistent/images");
    follower.gather(1000);
    const fileFollower::work due = follower.take(100000);
    EXPECT_FALSE(due.rebuildShader);
    EXPECT_FALSE(due.relist);
}

// What the main loop is asked for: a frame now, or at a time, each kept
// until its frame starts.
TEST(MainLoopDue, RequestsAndStatedTimesFallDueAndAreDoneWithByTheFrameThatStarts) {
    ofStartDueFrame(~uint64_t(0));
    EXPECT_EQ(ofMillisUntilDue(0), -1);
    ofRequestRedraw();
    EXPECT_EQ(ofMillisUntilDue(0), 0);
    ofStartDueFrame(0);
    EXPECT_EQ(ofMillisUntilDue(0), -1);

    ofRedrawAt(500);
    ofRedrawAt(300);
    EXPECT_EQ(ofMillisUntilDue(100), 200);
    EXPECT_EQ(ofMillisUntilDue(300), 0);
    ofStartDueFrame(300);
    EXPECT_EQ(ofMillisUntilDue(300), 200) << "the later time is kept";
    ofStartDueFrame(600);
    EXPECT_EQ(ofMillisUntilDue(600), -1);
}
