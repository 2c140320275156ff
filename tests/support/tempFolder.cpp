// Temporary folders and whole files for tests (see tempFolder.h).
#include "tempFolder.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string makeTempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/quorvane-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? std::string(dir) : std::string();
}

// `root` is made by its member initialiser before this body runs. Entries are made in order, so a
// folder must be listed before the files in it.
TempFolder::TempFolder(const std::vector<std::string>& entries, const std::string& sub) {
    fs::create_directories(root + "/" + sub);
    for (const std::string& e : entries) {
        const std::string p = root + "/" + sub + "/" + e;
        if (!e.empty() && e.back() == '/')
            fs::create_directories(p);
        else
            std::ofstream(p) << "not really a picture";
    }
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failures there instead of throwing, which would end
    // the program from a destructor.
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
}

WorkingDirectory::WorkingDirectory(const std::string& dir) {
    std::error_code error;
    // The old folder must be read before the change, as the destructor returns to it.
    previous = fs::current_path(error).string();
    changed = chdir(dir.c_str()) == 0;
    EXPECT_TRUE(changed) << "could not change to " << dir;
}

WorkingDirectory::~WorkingDirectory() {
    // Nothing is undone when the change failed. Declared after a TempFolder, this is destroyed
    // first, so the working folder is left before it is removed.
    if (changed && chdir(previous.c_str()) != 0) ADD_FAILURE() << "could not return to " << previous;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir gives names in no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}
