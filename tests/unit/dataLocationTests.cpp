// Where an installed copy keeps its settings: XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config, with the home folder from HOME or, without
// a usable one, from the user database.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "dataLocation.h"

namespace {

/// Sets (or, with nullopt, removes) an environment variable until the end of
/// the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous) setenv(name, previous->c_str(), 1);
        else unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

}  // namespace

TEST(UserSettingsFolder, FollowsXdgConfigHomeOnlyWhenAbsoluteElseTheHomeFolder) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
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
        ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome), home("HOME", c.home);
        EXPECT_EQ(userSettingsFolder(), c.wanted) << c.name;
    }
}
