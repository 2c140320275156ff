// A private folder for the files the viewer makes for itself (a copy for
// the clipboard while it is rendered, a pasted picture while it is shown):
// made on first use, readable by its user only, in $XDG_RUNTIME_DIR (the
// user's own, cleared at logout) or else the system's temporary folder, and
// removed with everything in it when the viewer ends.
#pragma once
#include <string>

class scratchFolder {
public:
    scratchFolder() = default;
    scratchFolder(const scratchFolder&) = delete;
    scratchFolder& operator=(const scratchFolder&) = delete;
    ~scratchFolder();

    /// Its path, made now when it is not there yet; "" when it cannot be.
    const std::string& path();
    /// A new file name in it, `stem` + "-N" + `ending`, N counting up; ""
    /// when there is no folder.
    std::string newFile(const std::string& stem, const std::string& ending);
    /// Writes `bytes` to a new file named so; its path, or "" with the reason
    /// in `error`.
    std::string write(const std::string& stem, const std::string& ending, const std::string& bytes,
                      std::string& error);

private:
    std::string folder;
    int made = 0;
};
