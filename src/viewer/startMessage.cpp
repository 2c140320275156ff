// The start-up message's places.
#include "startMessage.h"

#include "statusStrip.h"

namespace {

// Matched letter for letter in the readme's lines; a mention worded otherwise stays as it is.
constexpr const char* defaultPictures = "data/images/";
constexpr const char* defaultSettings = "data/controlPanelSettings.xml";
// The same width as messageOverlay::maxColumns.
constexpr size_t widestLine = 81;

std::string replaced(std::string line, const std::string& what, const std::string& with) {
    // The search goes on after the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + with.size()))
        line.replace(at, what.size(), with);
    return line;
}

std::string homeShortened(const std::string& path, const std::string& home) {
    // The slash check keeps home /home/a from shortening /home/ab/x; the home folder itself also
    // stays whole.
    if (!home.empty() && path.compare(0, home.size(), home) == 0 && path.size() > home.size() &&
        path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

// An absolute place as the user would type it; a name below data/ with it.
std::string placeOf(const std::string& name, const dataPlaces& places, const std::string& home) {
    if (!name.empty() && name[0] == '/') return homeShortened(name, home);
    // Root /srv/q and name images/ give /srv/q/data/images/; without a root the path stays
    // relative.
    const std::string root = places.root.empty() ? "" : places.root + "/";
    return homeShortened(root + "data/" + name, home);
}

}  // namespace

std::vector<std::string> startMessageFor(std::vector<std::string> lines, const dataPlaces& places,
                                         const std::string& home) {
    // An installed copy's bundled pictures are shared and read-only.
    const bool ownPictures = places.imagesFolder != "images/" || places.installed;
    const bool ownSettings = places.settingsFile != "controlPanelSettings.xml";
    if (lines.empty() || (!ownPictures && !ownSettings)) return lines;
    for (std::string& line : lines) {
        if (ownPictures) {
            // The whole sentence goes first: once the next step has replaced the folder's name in
            // it, it would no longer match.
            line = replaced(line, std::string("Put your own pictures into ") + defaultPictures + ".",
                            "Start quorvane FOLDER to see your own pictures.");
            line = replaced(line, defaultPictures, "the folder named below");
        }
        if (ownSettings) line = replaced(line, defaultSettings, "the settings file named below");
    }
    // Before the empty line the end of the file leaves.
    const bool endsEmpty = lines.back().empty();
    // Taken off here and put back at the end, so the added lines stay next to the text.
    if (endsEmpty) lines.pop_back();
    lines.push_back("");
    const std::string picturesHead = "Pictures are read from ", settingsHead = "Settings are saved to ";
    // Both places are named even when only one differs. The head takes 23 of the 81 characters,
    // leaving 58 for the path, which is shortened in its middle so that its end still shows.
    lines.push_back(picturesHead +
                    statusStrip::shortenMiddle(placeOf(places.imagesFolder, places, home), widestLine - picturesHead.size()));
    lines.push_back(settingsHead +
                    statusStrip::shortenMiddle(placeOf(places.settingsFile, places, home), widestLine - settingsHead.size()));
    if (endsEmpty) lines.push_back("");
    return lines;
}
