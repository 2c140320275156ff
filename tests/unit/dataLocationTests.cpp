// Where an installed copy keeps its settings: XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config, with the home folder from HOME or, without
// a usable one, from the user database. Where it exports: the pictures
// folder that user-dirs.dirs names, else ~/Pictures.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "dataLocation.h"
#include "tempFolder.h"

namespace {

/// Sets (or, with nullopt, removes) an environment variable until the end of
/// the scope.
class ScopedVariable {
public:
    // Saves the old value as a string of its own before anything is set: the pointer from getenv
    // may no longer hold once setenv or unsetenv has run.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        // An empty string sets the variable to nothing, which is another case than nullopt, where
        // it does not exist.
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        // A variable that did not exist before is removed again, not left behind empty.
        if (previous) setenv(name, previous->c_str(), 1);
        else unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* name;
    std::optional<std::string> previous;
};

}  // namespace

TEST(UserSettingsFolder, FollowsXdgConfigHomeOnlyWhenAbsoluteElseTheHomeFolder) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied, since a later lookup in the user database may overwrite the record that getpwuid
    // returned.
    const std::string userHome = entry->pw_dir;
    struct Case {
        const char* name;
        std::optional<std::string> configHome, home;
        std::string wanted;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME absolute", "/srv/conf", "/home/ann", "/srv/conf/quorvane"},
        {"XDG_CONFIG_HOME relative", "conf", "/home/ann", "/home/ann/.config/quorvane"},
        {"XDG_CONFIG_HOME empty", "", "/home/ann", "/home/ann/.config/quorvane"},
        {"XDG_CONFIG_HOME unset", std::nullopt, "/home/ann", "/home/ann/.config/quorvane"},
        {"HOME relative", std::nullopt, "ann", userHome + "/.config/quorvane"},
        {"HOME unset", std::nullopt, std::nullopt, userHome + "/.config/quorvane"},
    };
    for (const Case& c : cases) {
        // Both end with each pass of the loop, so every case starts from the environment the test
        // was given.
        ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome), home("HOME", c.home);
        EXPECT_EQ(userSettingsFolder(), c.wanted) << c.name;
    }
}

TEST(UserPicturesFolder, IsWhatUserDirsNamesElseTheHomeFoldersPictures) {
    const std::string home = makeTempDir(), config = home + "/config";
    ASSERT_EQ(mkdir(config.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::optional<std::string> file;  ///< user-dirs.dirs; nullopt: none
        std::string wanted;               ///< below home when relative
    };
    const Case cases[] = {
        {"no file", std::nullopt, "/Pictures"},
        {"as the tools write it", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/Bilder"},
        {"an absolute path", "XDG_PICTURES_DIR=\"/srv/photos/\"\n", "!/srv/photos"},
        {"the last line counts", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/B"},
        {"a comment is no line", "# XDG_PICTURES_DIR=\"/nope\"\n", "/Pictures"},
        {"a relative path is ignored", "XDG_PICTURES_DIR=\"photos\"\n", "/Pictures"},
        {"no closing quote", "XDG_PICTURES_DIR=\"$HOME/Bilder\n", "/Pictures"},
        {"$HOMEX is not $HOME", "XDG_PICTURES_DIR=\"$HOMEX/p\"\n", "/Pictures"},
        {"a folder in its place", std::string(), "/Pictures"},
        // As xdg-user-dir reads it: the file sourced by a shell.
        {"unquoted", "XDG_PICTURES_DIR=$HOME/Bilder\n", "/Bilder"},
        {"${HOME}", "XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", "/Bilder"},
        {"an indented line", "  \tXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/Bilder"},
        {"single quotes, taken as they stand", "XDG_PICTURES_DIR='/srv/$HOME'\n", "!/srv/$HOME"},
        {"parts quoted alike and not", "XDG_PICTURES_DIR=\"$HOME\"/'My Pictures'\n", "/My Pictures"},
        {"a blank escaped", "XDG_PICTURES_DIR=$HOME/My\\ Pictures\n", "/My Pictures"},
        {"a leading tilde", "XDG_PICTURES_DIR=~/Bilder\n", "/Bilder"},
        {"a comment after it", "XDG_PICTURES_DIR=\"$HOME/Bilder\"  # mine\n", "/Bilder"},
        {"the last line that sets it counts", "XDG_PICTURES_DIR=/a\nXDG_PICTURES_DIR=$HOME/B\n", "/B"},
        {"a command after it sets it for that command alone", "XDG_PICTURES_DIR=/a true\n", "/Pictures"},
        {"what only a shell could tell", "XDG_PICTURES_DIR=\"$(echo /a)\"\n", "/Pictures"},
        {"another variable", "XDG_PICTURES_DIR=\"$USER/a\"\n", "/Pictures"},
    };
    ScopedVariable configHome("XDG_CONFIG_HOME", config), homeVariable("HOME", home);
    for (const Case& c : cases) {
        const std::string file = config + "/user-dirs.dirs";
        std::remove(file.c_str());
        rmdir(file.c_str());
        if (c.file && c.file->empty()) {
            ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
        } else if (c.file) {
            ASSERT_TRUE(writeFile(file, *c.file));
        }
        const std::string wanted = c.wanted[0] == '!' ? c.wanted.substr(1) : home + c.wanted;
        EXPECT_EQ(userPicturesFolder(), wanted) << c.name;
    }
}
