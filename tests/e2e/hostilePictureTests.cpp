// Pictures made to hurt the decoder, met as a user meets them: dropped into
// the viewer's images folder (the first two load at start) or named to the
// renderer; and the viewer's decoder process killed from outside while it
// runs. The viewer opens, draws, takes the next pick and quits on Escape;
// the renderer answers with one line and status 1.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "hostilePictures.h"
#include "toolRun.h"
#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

// The damaged JPEG that crashes FreeImage's EXIF reader, with a sound EXIF
// block before the damaged one that turns it a quarter: a JPEG shown as
// stored is read by libjpeg alone, row by row, which never meets the damage.
std::string turnedCrashingJpeg() { return jpegWithOrientation(asText(crashingJpeg()), 6); }

// Field 4 of /proc/<pid>/stat, its parent; the name in parentheses.
bool parentAndName(const std::string& pid, int& parent, std::string& name) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    char state;
    return bool(rest >> state >> parent);
}

// The running decoder process of the viewer `pid` (its child), 0 if none.
int decoderOf(int pid) {
    int found = 0;
    if (DIR* proc = opendir("/proc")) {
        while (struct dirent* entry = readdir(proc)) {
            int parent = 0;
            std::string name;
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || !parentAndName(entry->d_name, parent, name)) continue;
            if (parent == pid && name == "quorvane-decode") found = std::atoi(entry->d_name);  // names are cut at 15
        }
        closedir(proc);
    }
    return found;
}

std::string linkOf(int pid, int fd) {
    char target[4096];
    const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, size_t(length)) : "";
}

// Gone, or ended and not yet reaped.
bool hasEnded(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

long peakMemoryKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

class HostilePictures : public ViewerTest {
protected:
    void writeBytes(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(writeFile(workDir + "/data/images/" + name, bytes)) << name;
    }
    Rgba baseThumbnail() const { return at(baseThumbX + thumbSide / 2, thumbY + thumbSide / 2); }
    /// A double click on row `row` of "Base Chooser" until the thumbnail
    /// shows `colour` (tried again after a pause, in case a busy machine
    /// stretched the two presses apart).
    bool pickBase(int row, const Rgba& colour) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) pauseMs(700);
            doubleClick(baseRowsX + 40, listY + row * rowH + 7, 120);
            grab("picked-" + std::to_string(row), [&] { return near(baseThumbnail(), colour); });
            if (near(baseThumbnail(), colour)) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(HostilePictures, TheViewerStartsPastThemTakesPicksAfterItsDecoderIsKilledAndQuits) {
    ASSERT_NO_FATAL_FAILURE(copyData(false));
    // The first two entries fill the base and blend slots at start.
    writeBytes("a-crash.jpg", turnedCrashingJpeg());
    writeBytes("b-bomb.jpg", asText(progressiveBombJpeg(64250, 64250)));
    writePicture("c-red.png", 120, 80, [](int, int) { return Rgba{220, 30, 30, 255}; });
    writePicture("d-green.png", 120, 80, [](int, int) { return Rgba{30, 200, 40, 255}; });
    writeBytes("e-bomb.jpg", asText(progressiveBombJpeg(22500, 33300)));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    // No base picture: the window's grey where it would be.
    EXPECT_TRUE(isGrey(at(baseX + 20, baseY + 20), 127)) << describe(at(baseX + 20, baseY + 20));

    const int viewer = app->processId();
    struct Kill {
        int signal;
        int row;
        Rgba colour;
    };
    for (const Kill& k : {Kill{SIGKILL, 2, {220, 30, 30, 255}}, Kill{SIGSEGV, 3, {30, 200, 40, 255}}}) {
        int decoder = 0;
        for (int i = 0; i < 100 && (decoder = decoderOf(viewer)) == 0; ++i) pauseMs(50);
        ASSERT_NE(decoder, 0) << "no decoder process beside the viewer";
        ASSERT_EQ(kill(decoder, k.signal), 0);
        pauseMs(300);
        ASSERT_TRUE(app->running()) << "the viewer ended with its decoder";
        EXPECT_TRUE(pickBase(k.row, k.colour)) << "after " << strsignal(k.signal) << " the pick showed "
                                               << describe(baseThumbnail());
        // The picture draws now, at the base's size (black: no blend loaded).
        EXPECT_FALSE(isGrey(at(baseX + 20, baseY + 20), 127)) << describe(at(baseX + 20, baseY + 20));
    }

    // A bomb picked now changes nothing, and the viewer draws on.
    doubleClick(baseRowsX + 40, listY + 4 * rowH + 7, 120);
    pauseMs(500);
    grab("after-bomb");
    EXPECT_TRUE(near(baseThumbnail(), Rgba{30, 200, 40, 255})) << describe(baseThumbnail());
    const long peak = peakMemoryKb(viewer);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 1024L * 1024) << "the viewer's peak memory, kB";
    quit();
}

TEST(HostileRender, EachHostilePictureIsOneErrorLineAndStatusOne) {
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writePictureFile(dir + "/blend.png", 16, 16, [](int, int) { return Rgba{1, 2, 3, 255}; }));
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;
    };
    const Case cases[] = {
        {"crash.jpg", turnedCrashingJpeg(), "damaged: the decoder crashed reading it"},
        {"bomb.jpg", asText(progressiveBombJpeg(64250, 64250)),
         "too large for memory: 64250 x 64250 pixels need 62994 MB at once, the limit is 1024 MB"},
        {"tall.jpg", asText(progressiveBombJpeg(22500, 33300)),
         "too large for memory: 22500 x 33300 pixels need 11434 MB at once, the limit is 1024 MB"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(dir + "/" + c.name, c.bytes));
        const ToolRun run = runTool({c.name, "blend.png", "out.png"}, dir);
        EXPECT_EQ(run.status, 1) << c.name << ": " << describe(run);
        EXPECT_EQ(run.err, std::string("quorvane-render: ") + c.name + ": " + c.why + "\n") << c.name;
        EXPECT_EQ(readFile(dir + "/out.png"), "") << c.name << ": an output was written";
    }
}

// A picture folder holding a link to the viewer's own memory: the link is no
// picture (the slot stays empty) and the next pick shows. The decoder holds
// nothing of the viewer's (its standard streams are not the viewer's), and
// the viewer killed outright takes its decoder along.
TEST_F(HostilePictures, AKernelFileIsNoPictureTheDecoderHasNothingOfTheViewersAndEndsWithIt) {
    ASSERT_NO_FATAL_FAILURE(copyData(false));
    const std::string images = workDir + "/data/images/";
    ASSERT_EQ(symlink("/proc/self/mem", (images + "a-memory.png").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/environ", (images + "b-environment.png").c_str()), 0);
    writePicture("c-red.png", 120, 80, [](int, int) { return Rgba{220, 30, 30, 255}; });
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    EXPECT_TRUE(isGrey(at(baseX + 20, baseY + 20), 127)) << describe(at(baseX + 20, baseY + 20));
    EXPECT_TRUE(pickBase(2, {220, 30, 30, 255})) << "the pick showed " << describe(baseThumbnail());

    const int viewer = app->processId();
    // A decoder waiting for the next pick (one ends by itself after a few
    // seconds without work: a pick starts the next).
    int decoder = 0;
    std::string streams[3];
    for (int attempt = 0; attempt < 4 && decoder == 0; ++attempt) {
        if (attempt > 0) doubleClick(baseRowsX + 40, listY + 2 * rowH + 7, 120);
        for (int i = 0; i < 40 && decoder == 0; ++i) {
            decoder = decoderOf(viewer);
            if (decoder != 0 && hasEnded(decoder)) decoder = 0;
            for (int fd = 0; fd <= 2 && decoder != 0; ++fd) streams[fd] = linkOf(decoder, fd);
            if (decoder != 0 && (streams[0].empty() || streams[1].empty() || streams[2].empty())) decoder = 0;
            if (decoder == 0) pauseMs(50);
        }
    }
    ASSERT_NE(decoder, 0) << "no decoder process beside the viewer";
    // The viewer's output goes where the test catches it; the decoder's
    // input and output nowhere, its errors through a pipe of its own.
    EXPECT_EQ(streams[0], "/dev/null");
    EXPECT_EQ(streams[1], "/dev/null");
    EXPECT_EQ(streams[2].compare(0, 5, "pipe:"), 0) << streams[2];
    for (int fd = 1; fd <= 2; ++fd)
        EXPECT_NE(streams[fd], linkOf(viewer, fd)) << "the decoder's descriptor " << fd << " is the viewer's";
    ASSERT_EQ(kill(viewer, SIGKILL), 0);
    bool ended = false;
    for (int i = 0; i < 20 && !(ended = hasEnded(decoder)); ++i) pauseMs(50);
    EXPECT_TRUE(ended) << "the decoder outlived the viewer by a second";
    if (!ended) kill(decoder, SIGKILL);
}

TEST(HostileRender, AKernelFileNamedAsAPictureIsRefusedWithItsReason) {
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writePictureFile(dir + "/blend.png", 16, 16, [](int, int) { return Rgba{1, 2, 3, 255}; }));
    ASSERT_EQ(symlink("/proc/self/mem", (dir + "/x.png").c_str()), 0);
    const ToolRun run = runTool({"x.png", "blend.png", "out.png"}, dir);
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_EQ(run.err, "quorvane-render: x.png is a file of the kernel's (/proc, /sys), not a picture\n");
    EXPECT_EQ(readFile(dir + "/out.png"), "");
}

// A name made to reach the terminal (OSC 52, which writes the clipboard, and
// a line break) is printed as text on its one line.
TEST(HostileRender, ANameWithATerminalsEscapesIsPrintedAsTextOnOneLine) {
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writePictureFile(dir + "/blend.png", 16, 16, [](int, int) { return Rgba{1, 2, 3, 255}; }));
    const std::string name = "\x1b]52;c;ZWNobyBQV05FRA==\x07\nquorvane-render: 1 written.png";
    ASSERT_TRUE(writeFile(dir + "/" + name, "these are notes, not a picture\n"));
    const ToolRun run = runTool({name, "blend.png", "out.png"}, dir);
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_EQ(run.err,
              "quorvane-render: \\x1b]52;c;ZWNobyBQV05FRA==\\x07\\x0aquorvane-render: 1 written.png: not a picture the "
              "viewer reads (PNG, JPEG, BMP, GIF, TIFF, TGA, WebP, PBM/PGM/PPM): it looks like a text file\n");
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

// A PGM of a few kilobytes on disk that is a terabyte long, one endless
// comment after "P5" (which took its header's deadline up with its size,
// and froze the window while it was read). The window takes keys and
// draws while it decodes beside it, and the blend, decoded on a thread of
// its own, shows meanwhile; the picture fails after the header's deadline,
// and the next picture shows.
TEST_F(HostilePictures, TheWindowAnswersWhileASparsePgmOfOneEndlessCommentDecodes) {
    ASSERT_NO_FATAL_FAILURE(copyData(false));
    const std::string sparse = workDir + "/data/images/a-comment.pgm";
    writeBytes("a-comment.pgm", "P5\n#");
    ASSERT_EQ(truncate(sparse.c_str(), off_t(1) << 40), 0);
    writePicture("b-red.png", 120, 80, [](int, int) { return Rgba{220, 30, 30, 255}; });
    writePicture("c-green.png", 120, 80, [](int, int) { return Rgba{30, 200, 40, 255}; });
    const std::string failed = "OF_ERROR: Could not load data/images/a-comment.pgm: damaged: the decoder hung";
    ASSERT_NO_FATAL_FAILURE(launch());
    // A key while the PGM decodes: the overlay goes, in a frame drawn
    // before the PGM's end is told.
    key("space");
    ASSERT_TRUE(answered()) << "no frame after the key";
    EXPECT_EQ(app->stderrText().find(failed), std::string::npos) << "the window waited for the picture";
    const Rgba red{220, 30, 30, 255};
    grab("answered", [&] { return near(at(blendThumbX + thumbSide / 2, thumbY + thumbSide / 2), red); });
    EXPECT_TRUE(near(at(blendThumbX + thumbSide / 2, thumbY + thumbSide / 2), red)) << "the blend did not show";
    EXPECT_EQ(app->stderrText().find(failed), std::string::npos) << "the blend waited for the base";
    for (int i = 0; i < 100 && app->stderrText().find(failed) == std::string::npos; ++i) pauseMs(100);
    EXPECT_NE(app->stderrText().find(failed), std::string::npos) << app->stderrText();
    EXPECT_TRUE(pickBase(2, {30, 200, 40, 255})) << "the pick showed " << describe(baseThumbnail());
    quit();
}

// Standard error on a pipe that nobody reads and that is full before the
// viewer starts (as a terminal multiplexer's or a log collector's that hung):
// the start's message for a picture that does not load finds no room. The
// window shows, takes keys and picks, and Escape ends it at once.
TEST_F(HostilePictures, AStandardErrorNobodyReadsStopsNeitherTheWindowNorItsEnd) {
    ASSERT_NO_FATAL_FAILURE(copyData(false));
    writeBytes("a-notes.png", "these are notes, not a picture\n");
    writePicture("b-red.png", 120, 80, [](int, int) { return Rgba{220, 30, 30, 255}; });
    writePicture("c-green.png", 120, 80, [](int, int) { return Rgba{30, 200, 40, 255}; });
    const std::string fifo = workDir + "/stderr.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int neverRead = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(neverRead, 0);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {}
    ASSERT_EQ(errno, EAGAIN) << "the pipe is full";
    LaunchOptions options;
    options.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" 2>\"" + fifo + "\""};
    ASSERT_NO_FATAL_FAILURE(launch("", "", options));
    ASSERT_NO_FATAL_FAILURE(hideOverlay());
    EXPECT_TRUE(pickBase(2, {30, 200, 40, 255})) << "the pick showed " << describe(baseThumbnail());
    quit();
    close(filler);
    close(neverRead);
}
