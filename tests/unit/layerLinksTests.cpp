// The layers' arrows run one way: framework/ (GL) and pictures/ each use
// framework/core only, never each other, and core uses nothing of ours. A
// drawing library that linked the decoder would hide a process launch in
// every image; a picture library that linked GL would need a display.
// Checked in the build's graph and in the archives the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "childProcess.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

struct library {
    std::string layer;           ///< its folder: "framework", "framework/core" or "pictures"
    std::vector<std::string> values;  ///< what the entry lists for it
};

// "layer:target=a,b|layer:target=c" as target -> its layer and values.
std::map<std::string, library> entries(const char* text) {
    std::map<std::string, library> out;
    for (const std::string& entry : split(text, '|')) {
        const size_t colon = entry.find(':'), equals = entry.find('=');
        out[entry.substr(colon + 1, equals - colon - 1)] = {entry.substr(0, colon),
                                                            split(entry.substr(equals + 1), ',')};
    }
    return out;
}

// The layers a library of `layer` may not reach.
std::set<std::string> forbidden(const std::string& layer) {
    if (layer == "framework") return {"pictures"};
    if (layer == "pictures") return {"framework"};
    return {"framework", "pictures"};  // core
}

// Symbols of an archive: those it defines, or those it needs from elsewhere.
std::set<std::string> symbols(const std::string& archive, bool defined) {
    const ProcessOutput listing =
        runCaptured({"nm", "--format=posix", defined ? "--defined-only" : "--undefined-only", archive});
    EXPECT_EQ(listing.status, 0) << archive << ":\n" << listing.out;
    std::set<std::string> names;
    for (const std::string& line : linesOf(listing.out)) {
        const std::vector<std::string> fields = split(line, ' ');
        // "name type [value size]"; archive members are "file.o[...]:" lines.
        if (fields.size() < 2 || fields[0].back() == ':') continue;
        const std::string& type = fields[1];
        if (!defined || (type != "U" && type != "w" && type != "v")) names.insert(fields[0]);
    }
    return names;
}

TEST(LayerLinks, NoLibraryLinksALibraryOfALayerAboveOrBesideIt) {
    const std::map<std::string, library> closures = entries(LAYER_CLOSURES);
    ASSERT_TRUE(closures.count("framework") && closures.count("frameworkCore") && closures.count("pictureClient"));
    for (const auto& [target, lib] : closures)
        for (const std::string& reached : lib.values) {
            auto other = closures.find(reached);
            if (other == closures.end()) continue;  // a system library
            EXPECT_EQ(forbidden(lib.layer).count(other->second.layer), 0u)
                << target << " (" << lib.layer << ") links " << reached << " (" << other->second.layer << ")";
        }
    // The walk finds what is linked: the decoder's client stands on its protocol.
    const std::vector<std::string>& client = closures.at("pictureClient").values;
    EXPECT_NE(std::find(client.begin(), client.end(), "pictureProtocol"), client.end());
}

TEST(LayerLinks, NoObjectNeedsASymbolThatALayerAboveOrBesideDefines) {
    const std::map<std::string, library> archives = entries(LAYER_ARCHIVES);
    std::map<std::string, std::set<std::string>> definedBy;  // layer -> its symbols
    std::map<std::string, std::set<std::string>> definedIn;  // target -> its symbols
    for (const auto& [target, lib] : archives) {
        ASSERT_EQ(lib.values.size(), 1u) << target;
        definedIn[target] = symbols(lib.values[0], true);
        definedBy[lib.layer].insert(definedIn[target].begin(), definedIn[target].end());
    }
    for (const auto& [target, lib] : archives) {
        const std::set<std::string> needed = symbols(lib.values[0], false);
        for (const std::string& layer : forbidden(lib.layer))
            for (const std::string& name : needed)
                EXPECT_EQ(definedBy[layer].count(name), 0u) << target << " needs " << name << " of " << layer << "/";
    }
    // The check sees a dependency where there is one: the client needs the
    // protocol's functions.
    const std::set<std::string> clientNeeds = symbols(archives.at("pictureClient").values[0], false);
    bool found = false;
    for (const std::string& name : definedIn.at("pictureProtocol")) found = found || clientNeeds.count(name) > 0;
    EXPECT_TRUE(found);
}

}  // namespace
