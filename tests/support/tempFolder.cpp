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
#include <mutex>

namespace fs = std::filesystem;

namespace {

// Every folder a test process made, removed when that process ends: a
// suite run makes hundreds, and left behind they fill the disk of the
// machine that runs the suite again and again. A child forked by a test
// that ends through exit() is not their owner and leaves them alone.
// QUORVANE_KEEP_TEST_FOLDERS keeps them for a look after a failure.
class MadeFolders {
public:
    void add(const std::string& dir) {
        std::lock_guard<std::mutex> hold(lock);
        folders.push_back(dir);
    }
    ~MadeFolders() {
        if (getpid() != owner || std::getenv("QUORVANE_KEEP_TEST_FOLDERS")) return;
        std::error_code ignored;
        for (const std::string& dir : folders) fs::remove_all(dir, ignored);
    }

private:
    const pid_t owner = getpid();
    std::mutex lock;
    std::vector<std::string> folders;
};

MadeFolders& madeFolders() {
    static MadeFolders made;
    return made;
}

}  // namespace

std::string makeTempDir() {
    char pattern[] = "/tmp/quorvane-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return std::string();
    madeFolders().add(dir);
    return dir;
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
