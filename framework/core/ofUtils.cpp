// The data path rule and number formatting.
#include "ofUtils.h"

#include <iomanip>
#include <locale>
#include <sstream>

std::string ofToDataPath(const std::string& path) {
    bool absolute = !path.empty() && path[0] == '/';
    // `compare` stops at the path's end, so a shorter path just differs: "data" becomes
    // "data/data", and an empty path "data/".
    bool alreadyData = path.compare(0, 5, "data/") == 0;
    bool driveLetter = path.size() > 1 && path[1] == ':';
    if (absolute || alreadyData || driveLetter) return path;
    return "data/" + path;
}

std::string ofToString(int value) {
    return std::to_string(value);
}

std::string ofToString(float value, int precision) {
    std::ostringstream text;
    // Keeps the decimal separator a point without digit grouping, whatever global locale the
    // program has set.
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(precision < 0 ? 0 : precision) << value;
    return text.str();
}
