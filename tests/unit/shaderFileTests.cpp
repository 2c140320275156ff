// shaderProgram::readTextFile, which reads the shader sources before any
// OpenGL call: a line feed after every line, and nothing, with one error
// line, from what cannot be opened or is no regular file of sensible size
// (a pipe must not block the start). No context needed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "capturedOutput.h"
#include "shaderProgram.h"
#include "tempFolder.h"

TEST(ShaderProgramReadTextFile, EveryLineEndsWithALineFeedIncludingTheOneAtTheEnd) {
    TempFolder folder;
    const std::string& dir = folder.root;
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    // A pipe nobody writes to would block a plain open for ever.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/device").c_str()), 0);
    ASSERT_TRUE(writeFile(dir + "/huge.txt", std::string(1024 * 1024 + 1, 'x')));
    struct Case {
        const char* name;
        const char* file;     // below the temporary folder
        const char* content;  // null: no file is written
        const char* text;     // what readTextFile returns
        bool error;           // "Could not open" expected
    };
    const Case cases[] = {
        {"ending in a line feed gets one more", "lf.txt", "one\ntwo\n", "one\ntwo\n\n", false},
        {"without a final line feed gets one", "nolf.txt", "one\ntwo", "one\ntwo\n", false},
        {"an empty file gives one line feed", "empty.txt", "", "\n", false},
        {"blank lines stay", "blank.txt", "\n\nx\n", "\n\nx\n\n", false},
        {"a missing file gives nothing", "missing.txt", nullptr, "", true},
        {"a folder gives nothing and ends", "folder", nullptr, "", true},
        {"a named pipe gives nothing at once", "pipe", nullptr, "", true},
        {"a device gives nothing", "device", nullptr, "", true},
        {"a file over a megabyte gives nothing", "huge.txt", nullptr, "", true},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        if (c.content) {
            ASSERT_TRUE(writeFile(path, c.content)) << c.name;
        }
        shaderProgram shader;
        CapturedOutput log;
        EXPECT_EQ(shader.readTextFile(path), c.text) << c.name;
        // The "Loaded ..." line is verbose and so never printed.
        EXPECT_EQ(log.all(), c.error ? "OF_ERROR: Could not open " + path + "\n" : "") << c.name;
    }
}

// ---------------------------------------------------------------------------
// Building and its failure paths.
