// ofxDirList: POSIX directory enumeration, sorted for a stable order.
#include "ofxDirList.h"

#include <dirent.h>

#include <algorithm>

#include "ofLog.h"
#include "ofUtils.h"

namespace {

// Bytes outside A to Z pass unchanged, so the order does not depend on the locale.
unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// Ascending without regard to ASCII case; names that differ only in case
// fall back to plain byte order, so the order is total and repeatable.
bool listedBefore(const std::string& a, const std::string& b) {
    // The first differing folded byte decides: a.png comes before B.png, although B is the smaller
    // raw byte.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char ca = foldAscii(static_cast<unsigned char>(a[i]));
        unsigned char cb = foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    // A name that is a prefix of the other, case aside, comes first: a before A1. Only names of
    // equal length reach the raw byte loop, which puts A.png before a.png.
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb;
    }
    // Equal names must give false, as std::sort needs a strict order.
    return false;
}

bool indexValid(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

}  // namespace

int ofxDirList::readFolder(std::string folder) {
    folder = ofToDataPath(folder);
    // Emptied before the open, so a failure leaves no entries of an earlier folder behind.
    clear();
    if (folder.empty() || folder.back() != '/') folder += '/';

    ofLogf(OF_LOG_VERBOSE, "ofxDirList - attempting to open %s", folder.c_str());
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        ofLogf(OF_LOG_ERROR, "ofxDirList - error opening directory");
        return 0;
    }
    ofLogf(OF_LOG_VERBOSE, "ofxDirList - success opening directory");

    std::vector<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        // Copied at once, because the next readdir call may overwrite the entry.
        const std::string name = entry->d_name;
        // This also drops the "." and ".." entries of the folder itself.
        if (name.empty() || name[0] == '.') continue;
        found.push_back(name);
    }
    closedir(dir);

    std::sort(found.begin(), found.end(), listedBefore);
    // Both lists grow together after the sort, so one index gives a name and its own path.
    for (const std::string& name : found) {
        paths.push_back(folder + name);
        names.push_back(name);
        ofLogf(OF_LOG_VERBOSE, "ofxDirList - listing %s ", name.c_str());
    }

    const int count = static_cast<int>(names.size());
    ofLogf(OF_LOG_VERBOSE, "ofxDirList - listed %i files in %s", count, folder.c_str());
    return count;
}

std::string ofxDirList::nameAt(int index) const { return indexValid(index, names.size()) ? names[index] : std::string(); }

std::string ofxDirList::pathAt(int index) const { return indexValid(index, paths.size()) ? paths[index] : std::string(); }

void ofxDirList::clear() {
    names.clear();
    paths.clear();
}
