// Temporary folders and whole files for tests: a fresh folder removed with
// its owner, a change of working directory undone at the end of a scope,
// the folder in which the application's panel can be built without a
// window, and files read or written in one call.
#pragma once
#include <string>
#include <vector>

/// A fresh empty folder below the system's temporary folder ("" when none
/// could be made). It stays until the test process ends (for good with
/// QUORVANE_KEEP_TEST_FOLDERS set); see TempFolder for one that goes with
/// its scope.
std::string makeTempDir();

/// A fresh folder, removed with everything in it when this goes away. The
/// entries are made below `sub`: names ending in "/" as folders, the others
/// as small files.
struct TempFolder {
    std::string root = makeTempDir();
    explicit TempFolder(const std::vector<std::string>& entries = {}, const std::string& sub = "");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    /// `relative` below the folder.
    std::string path(const std::string& relative) const { return root + "/" + relative; }
};

/// A fresh folder holding data/ and an empty data/images/: testApp::buildPanel
/// run there loads no picture (so needs no OpenGL) and finds no settings
/// file, so every control keeps its start value.
struct AppDataFolder : TempFolder {
    AppDataFolder() : TempFolder({"images/"}, "data") {}
};

/// Makes `dir` the working directory until the end of the scope, then goes
/// back. Failing to change either way is a test failure.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    bool entered() const { return changed; }

private:
    std::string previous;
    bool changed = false;
};

/// The names in `folder` but "." and "..", sorted; none when it cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);

/// The whole file as bytes; "" when it cannot be read.
std::string readFile(const std::string& path);
/// Replaces the file with exactly `bytes`; false when that failed.
bool writeFile(const std::string& path, const std::string& bytes);
