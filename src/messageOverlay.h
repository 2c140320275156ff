// messageOverlay: the start-up message. Shows the lines of data/readme.txt in
// a dark box in the middle of the window, followed by a prompt, over an
// optionally darkened window, until hide() is called (on any key).
#pragma once
#include <string>
#include <vector>

#include "rgbaColor.h"

class messageOverlay {
public:
    messageOverlay();

    /// Reads `fileName` (through the data path rule) into `lines`, one entry
    /// per line with line feeds and the carriage returns before them dropped;
    /// the read that meets the end of the file adds a last, empty line. Shows
    /// the overlay when at least one line was read. A file that cannot be
    /// opened, or that is no regular file, leaves the overlay hidden.
    void setup();

    /// Draws the box, the lines and the prompt in window pixels, centred in
    /// the window, when shown; while hidden it touches no drawing state.
    void draw();

    /// Hides the overlay for good.
    void hide();

    std::vector<std::string> lines;
    bool hidden = true;
    std::string fileName = "readme.txt";
    bool dimBackground = false;
    rgbaColor textColor;
    rgbaColor promptColor;
    rgbaColor boxColor;
    rgbaColor borderColor;
    rgbaColor dimColor;
    float margin = 10;
    float lineHeight = 12;
};
