// The export's command lines and file name.
#include "exportCommand.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "blendModeNames.h"

std::string exactNumber(float value) {
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (float(std::strtod(text, nullptr)) == value) break;
    }
    return text;
}

std::string shellWord(const std::string& text) {
    const char* const plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+=./:,@%";
    if (!text.empty() && text.find_first_not_of(plain) == std::string::npos) return text;
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string shellLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + shellWord(word);
    return line;
}

std::vector<std::string> blendArguments(const blendParams& params) {
    std::vector<std::string> words;
    for (const blendControl& row : blendControls) {
        words.push_back(row.option);
        words.push_back(row.number ? exactNumber(params.*row.number) : blendModeName(params.*row.choice));
    }
    return words;
}

std::vector<std::string> animationArguments(const exportPicture& picture) {
    if (!picture.animation || picture.frame < 0) return {};
    return {"--frame", std::to_string(picture.frame)};
}

const char* exportEnding(const exportPicture& picture) {
    return picture.animation && picture.frame < 0 ? ".webp" : ".png";
}

std::string freeExportPath(const std::string& folder, const std::string& stem, const std::string& mode,
                           const std::string& ending) {
    for (int number = 1; number <= 1000; ++number) {
        const std::string path =
            folder + "/" + stem + "-" + mode + (number == 1 ? "" : "-" + std::to_string(number)) + ending;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) return path;
    }
    return "";
}
