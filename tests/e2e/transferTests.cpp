// Drag and drop and the clipboard at the framework's hooks, in a real window
// with a real XDND source and real clipboard programs on the same display:
// what a position is answered, what a drop and a paste hand over, and that a
// hostile source or holder (data that never comes, a huge list, a holder
// that dies mid-transfer) neither hangs nor ends the program.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>

#include "clipboardHolder.h"
#include "e2eSupport.h"
#include "xdndSource.h"

namespace {

class Transfers : public ::testing::Test {
protected:
    VirtualDisplay display;
    std::string workDir = makeTempDir();
    std::unique_ptr<AppProcess> app;
    std::string window;

    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        app = std::make_unique<AppProcess>(binaryPath("tests/inputProbe"), workDir, display);
        ASSERT_TRUE(app->started());
        window = app->waitForWindow("input probe");
        ASSERT_FALSE(window.empty()) << app->stderrText();
        ASSERT_TRUE(app->waitForLine("first frame"));
    }

    void key(const std::string& name) {
        display.xdotool("windowfocus --sync " + window);
        display.xdotool("key " + name);
    }

    // The first line printed that begins with `start`, waited for.
    std::string lineStarting(const std::string& start, int timeoutMs = 20000) {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            for (const std::string& line : app->stdoutLines())
                if (line.rfind(start, 0) == 0) return line;
            pauseMs(50);
        }
        return "";
    }

    // Still answering: a key comes through.
    void expectAlive() {
        key("k");
        EXPECT_TRUE(app->waitForLine("keyDown 107", 10000)) << "the program no longer answers";
        EXPECT_TRUE(app->running());
    }
};

}  // namespace

TEST_F(Transfers, EachPositionIsAnsweredByTheHookAndADropHandsOverItsUris) {
    XdndSource source(display.displayName(), window);
    EXPECT_EQ(source.targetVersion(), 5);
    source.enter({"text/uri-list"});
    EXPECT_EQ(source.moveTo(100, 200), 1);
    EXPECT_EQ(source.lastAction(), "XdndActionCopy");
    EXPECT_EQ(source.moveTo(900, 200), 0);
    EXPECT_EQ(source.lastAction(), "");
    EXPECT_EQ(source.moveTo(300, 400), 1);
    EXPECT_EQ(source.drop("# a comment\r\nfile:///tmp/a%20b.png\r\nhttp://example.org/c.png\r\n"), 1);
    EXPECT_EQ(lineStarting("filesDropped"), "filesDropped 300 400 2 file:///tmp/a%20b.png");
    EXPECT_TRUE(app->waitForLine("dragHovering 900 200 0"));

    // A drop where none is taken is refused at once, its data never asked.
    XdndSource refused(display.displayName(), window);
    refused.enter({"text/uri-list"});
    EXPECT_EQ(refused.moveTo(1000, 100), 0);
    EXPECT_EQ(refused.drop("file:///tmp/x.png\r\n"), 0);
    EXPECT_EQ(refused.requests(), 0);

    // A drag of something other than files is refused without asking.
    XdndSource text(display.displayName(), window);
    text.enter({"text/plain", "UTF8_STRING", "STRING", "TEXT"});
    EXPECT_EQ(text.moveTo(100, 100), 0);
    text.leave();
    expectAlive();
}

// The hostile sources: each drop ends (refused, or taken bounded), the
// program goes on.
TEST_F(Transfers, AHostileDropNeitherHangsNorEndsTheProgram) {
    {
        // Data that never comes: refused after the deadline, and told.
        XdndSource silent(display.displayName(), window);
        silent.enter();
        ASSERT_EQ(silent.moveTo(100, 100), 1);
        EXPECT_EQ(silent.drop("", XdndSource::Serve::never, 20000), 0);
        EXPECT_EQ(silent.requests(), 1);
        EXPECT_NE(lineStarting("dropFailed"), "");
        expectAlive();
    }
    {
        // 100,000 names: the first thousand are taken.
        std::string list;
        for (int i = 0; i < 100000; ++i) list += "file:///tmp/many/picture-" + std::to_string(i) + ".png\r\n";
        XdndSource flood(display.displayName(), window);
        flood.enter();
        ASSERT_EQ(flood.moveTo(200, 100), 1);
        EXPECT_EQ(flood.drop(list), 1);
        EXPECT_EQ(lineStarting("filesDropped 200 100"), "filesDropped 200 100 1000 file:///tmp/many/picture-0.png");
        expectAlive();
    }
    {
        // A source that vanishes mid-drag: the drag ends.
        auto vanishing = std::make_unique<XdndSource>(display.displayName(), window);
        vanishing->enter();
        ASSERT_EQ(vanishing->moveTo(100, 300), 1);
        vanishing.reset();
        EXPECT_TRUE(app->waitForLine("dragEnded", 10000));
        expectAlive();
    }
}

// Taken with Ctrl+C before the data is made: a paste asked for meanwhile
// waits for it and gets all of it, in INCR steps.
TEST_F(Transfers, TheClipboardIsTakenAtOnceAndItsLargeDataHandedOverWhole) {
    key("ctrl+c");
    ASSERT_EQ(lineStarting("claimed"), "claimed 1");
    const std::string out = workDir + "/pasted.bin";
    SpawnOptions onDisplay;
    onDisplay.environment = {"DISPLAY=" + display.displayName()};
    ChildProcess xclip({"/bin/sh", "-c", "exec xclip -selection clipboard -t image/png -o > '" + out + "'"}, onDisplay);
    pauseMs(500);
    key("p");
    EXPECT_TRUE(xclip.wait(20000));
    EXPECT_EQ(xclip.exitCode(), 0);
    const std::string got = readFile(out);
    std::string expected(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = char((i * 7 + i / 4096) & 0xff);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the data differs";

    // Pasted back by the program itself, as from any holder.
    key("ctrl+v");
    EXPECT_EQ(lineStarting("clipboardReceived"), "clipboardReceived image/png 3145745 pattern");
}

TEST_F(Transfers, AHolderThatDiesMidTransferEndsThePasteWithAFailure) {
    std::string data(1 << 20, 'x');
    ClipboardHolder holder(display.displayName(), "image/png", data, 3);
    ASSERT_TRUE(holder.holding());
    key("ctrl+v");
    EXPECT_NE(lineStarting("clipboardFailed"), "");
    EXPECT_TRUE(holder.died());
    expectAlive();
    // The next paste finds nothing there, and says so.
    key("ctrl+v");
    for (int waited = 0; waited < 10000; waited += 50) {
        const auto lines = app->stdoutLines();
        if (std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("clipboardFailed", 0) == 0; }) >= 2) break;
        pauseMs(50);
    }
    const auto lines = app->stdoutLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("clipboardFailed", 0) == 0; }), 2);
}
