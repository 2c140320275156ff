// The export's command lines and file name.
#include "exportCommand.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "blendModeNames.h"
#include "ofPrintable.h"

// Tries one to nine significant digits and stops at the first text that reads back as the same
// float: 0.1f gives "0.1", not "0.100000001". Nine digits are enough for every finite float; a NaN
// equals nothing, so it runs through all nine tries and keeps the last text.
std::string exactNumber(float value) {
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (float(std::strtod(text, nullptr)) == value) break;
    }
    return text;
}

namespace {

// `bytes` as printf's format prints them: each in octal, so that no byte of
// it means anything to the format or to the quotes around it.
std::string printfPiece(const std::string& bytes) {
    std::string piece = "\"$(printf '";
    char octal[8];
    for (unsigned char byte : bytes) {
        std::snprintf(octal, sizeof octal, "\\%03o", unsigned(byte));
        piece += octal;
    }
    return piece + "')\"";
}

// `text` in single quotes ('\'' for a quote).
std::string singleQuoted(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

std::string shellWord(const std::string& text) {
    const char* const plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+=./:,@%";
    if (!text.empty() && text.find_first_not_of(plain) == std::string::npos) return text;
    // Printable runs in single quotes; the bytes between them in printf
    // pieces, which show every byte and print nothing raw. A command
    // substitution drops the newlines it ends with, so a piece whose bytes
    // end in one takes the next character along; newlines that end the
    // word itself stay in the quotes as they are (shellLine makes such a
    // word otherwise, on one line).
    const size_t last = text.find_last_not_of('\n');
    const size_t tail = last == std::string::npos ? 0 : last + 1;
    std::string word, quoted;
    auto flush = [&] {
        if (!quoted.empty()) word += singleQuoted(quoted);
        quoted.clear();
    };
    for (size_t at = 0; at < tail;) {
        if (const size_t length = ofPrintableLength(text, at)) {
            quoted.append(text, at, length);
            at += length;
            continue;
        }
        size_t end = at;
        while (end < tail && ofPrintableLength(text, end) == 0) ++end;
        if (text[end - 1] == '\n') end += ofPrintableLength(text, end);  // text[tail - 1] is no newline
        flush();
        word += printfPiece(text.substr(at, end - at));
        at = end;
    }
    quoted.append(text, tail, std::string::npos);
    flush();
    return word.empty() ? "''" : word;
}

std::string shellLine(const std::vector<std::string>& words) {
    // A word that ends in a newline cannot end in a command substitution,
    // which drops it: it is made in a variable with a dot after it, the dot
    // taken off where the word is used, so that the line stays one line and
    // the word's bytes stay the same.
    std::string assignments, line;
    int made = 0;
    for (const std::string& word : words) {
        std::string shown;
        if (!word.empty() && word.back() == '\n') {
            const std::string name = "quorvane_word" + std::to_string(++made);
            const size_t last = word.find_last_not_of('\n'), tail = last == std::string::npos ? 0 : last + 1;
            assignments += name + "=" + (tail > 0 ? shellWord(word.substr(0, tail)) : "") +
                           printfPiece(word.substr(tail) + ".") + "; ";
            shown = "\"${" + name + "%.}\"";
        } else {
            shown = shellWord(word);
        }
        line += (line.empty() ? "" : " ") + shown;
    }
    return assignments + line;
}

std::vector<std::string> blendArguments(const blendParams& params) {
    std::vector<std::string> words;
    for (const blendControl& row : blendControls) {
        words.push_back(row.option);
        words.push_back(row.number ? exactNumber(params.*row.number) : blendModeName(params.*row.choice));
    }
    return words;
}

std::vector<std::string> exportArguments(const exportPicture& picture) {
    std::vector<std::string> words = blendArguments(picture.params);
    if (picture.galleryCellWidth <= 0) return words;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        if (words[i] != "--mode") continue;
        words.erase(words.begin() + long(i), words.begin() + long(i) + 2);
        break;
    }
    words.insert(words.end(), {"--gallery", "--cell-width", std::to_string(picture.galleryCellWidth)});
    return words;
}

std::string exportName(const exportPicture& picture) {
    if (picture.galleryCellWidth > 0) return "gallery";
    return blendModeName(picture.params.blendMode);
}

std::vector<std::string> animationArguments(const exportPicture& picture) {
    if (!picture.animation || picture.frame < 0) return {};
    return {"--frame", std::to_string(picture.frame)};
}

const char* exportEnding(const exportPicture& picture) {
    // The sheet of every mode is a still: of an animation, its first frame.
    return picture.animation && picture.frame < 0 && picture.galleryCellWidth <= 0 ? ".webp" : ".png";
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
