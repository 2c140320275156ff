// ofxDirList: reads the entry names of one folder below the data folder and
// builds each entry's path, reporting its progress through the log.
//
// Names that begin with "." are never listed; everything else is, sub-folders
// included. The platform's enumeration order is arbitrary, so the names are
// sorted: ascending, ASCII letters compared without case, ties broken by plain
// byte order. That keeps the images shown at start-up the same on every run.
#pragma once
#include <string>
#include <vector>

class ofxDirList {
public:
    /// Reads `folder` (through the data path rule, with a trailing "/" added
    /// when missing) and returns the number of entries found; 0 when the
    /// folder cannot be opened, which logs "ofxDirList - error opening
    /// directory" at error level.
    int readFolder(std::string folder);

    /// Name of entry `index` as the folder holds it (no folder part); the
    /// empty string for an index outside 0 to count-1.
    std::string nameAt(int index) const;

    /// The folder that was read (with its trailing "/") followed by the name
    /// of entry `index`; the empty string for an index outside 0 to count-1.
    std::string pathAt(int index) const;

    /// Empties both lists.
    void clear();

private:
    std::vector<std::string> names;
    std::vector<std::string> paths;
};
