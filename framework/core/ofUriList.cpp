// text/uri-list and file: URIs.
#include "ofUriList.h"

#include <unistd.h>

#include <cctype>
#include <climits>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower((unsigned char)text[i]) != prefix[i]) return false;
    return true;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

bool isLocalHost(const std::string& host) {
    if (host.empty() || host == "localhost") return true;
    char name[HOST_NAME_MAX + 1] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

}  // namespace

std::vector<std::string> ofParseUriList(const std::string& text, size_t maxEntries, bool complete) {
    std::vector<std::string> uris;
    size_t start = 0;
    while (start < text.size() && uris.size() < maxEntries) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos && !complete) break;  // cut short: the rest of it never came
        const std::string line = trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!line.empty() && line[0] != '#') uris.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return uris;
}

bool ofFileUriToPath(const std::string& uri, std::string& path) {
    if (!startsWithNoCase(uri, "file:")) return false;
    std::string rest = uri.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos || !isLocalHost(rest.substr(2, slash - 2))) return false;
        rest.erase(0, slash);
    }
    // A query or fragment is no part of a file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string decoded;
    decoded.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            decoded += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(rest[i + 2]) : -1;
        if (low < 0) return false;
        decoded += char(high * 16 + low);
        i += 2;
    }
    if (decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos) return false;
    path = decoded;
    return true;
}

