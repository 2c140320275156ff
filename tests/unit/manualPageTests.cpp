// The manual pages say what the programs do: every option a program's
// --help prints is described in its page, as built for the package.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "childProcess.h"
#include "tempFolder.h"

namespace {

// The options a text names: "--word" and "--word-word".
std::set<std::string> optionsIn(const std::string& text) {
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

// The page's words as man shows them: roff's "\-" is a plain minus.
std::string pageText(const std::string& source) {
    std::string text;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-') continue;
        text += source[i];
    }
    return text;
}

TEST(ManualPages, DescribeEveryOptionTheHelpPrints) {
    for (const char* program : {"quorvane-render", "quorvane"}) {
        SCOPED_TRACE(program);
        const ProcessOutput help = runCaptured({std::string(QUORVANE_BINARY_DIR) + "/" + program, "--help"});
        ASSERT_EQ(help.status, 0) << help.out;
        const std::set<std::string> options = optionsIn(help.out);
        ASSERT_GE(options.size(), 2u) << help.out;
        const std::string page = pageText(readFile(std::string(QUORVANE_BINARY_DIR) + "/packaging/" + program + ".1"));
        ASSERT_FALSE(page.empty());
        for (const std::string& option : options) {
            // Described: named at the start of an option's entry (.B or .BI).
            const bool described = page.find("\n.B " + option) != std::string::npos ||
                                   page.find("\n.BI " + option + " ") != std::string::npos ||
                                   page.find("\n.BR " + option) != std::string::npos;
            EXPECT_TRUE(described) << option << " is not described in " << program << ".1";
        }
    }
}

}  // namespace
