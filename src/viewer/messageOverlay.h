// messageOverlay: the start-up message. Shows the lines of data/readme.txt in
// a dark box in the middle of the window, followed by a prompt, over an
// optionally darkened window, until hide() is called (on any key).
#pragma once
#include <string>
#include <vector>

#include "ofBitmapFont.h"
#include "rgbaColor.h"

class messageOverlay {
public:
    messageOverlay();

    /// Reads `fileName` (through the data path rule) into `lines`, one entry
    /// per line with line feeds and the carriage returns before them dropped;
    /// the read that meets the end of the file adds a last, empty line. Shows
    /// the overlay when at least one line was read. A file that cannot be
    /// opened, or that is no regular file (opened without blocking, so a pipe
    /// cannot stall the start), leaves the overlay hidden. Only what the box
    /// can show is read: the first maxBytes bytes, at most maxLines lines,
    /// each cut after maxColumns drawn characters (the box's width).
    void setup();

    /// Draws the box, the lines and the prompt in window pixels, centred in
    /// the window, when shown; while hidden it touches no drawing state. The
    /// box and its prompt stay inside the window: lines that do not fit its
    /// height are left out. The text is laid out once, again only when the
    /// window's height changes how many lines fit.
    void draw();

    /// Hides the overlay (until show is called).
    void hide();
    /// Shows the start-up message again, followed by `moreLines` (each cut
    /// to the box's width).
    void show(const std::vector<std::string>& moreLines);

    std::vector<std::string> lines;
    /// The lines setup read, kept for show.
    std::vector<std::string> readmeLines;
    bool hidden = true;
    std::string fileName = "readme.txt";
    bool dimBackground = false;
    rgbaColor textColor;
    rgbaColor promptColor;
    rgbaColor boxColor;
    rgbaColor borderColor;
    rgbaColor dimColor;
    /// Space between the box's edge and its text, all round.
    float margin = 10;
    /// The start message's line pitch, from one baseline to the next: 12
    /// pixels, tighter than the bitmap font's own line step (13.6).
    float lineHeight = 12;

    /// What is read of the file: a screen holds about 80 lines of 81
    /// characters, so these keep a huge or endless file from costing memory
    /// and time while leaving every readme that fits a screen whole.
    static constexpr size_t maxBytes = 64 * 1024;
    static constexpr size_t maxLines = 250;
    static constexpr size_t maxColumns = 81;

    /// How many of the lines fit a window this high with the prompt below
    /// them and the box around both.
    size_t linesThatFit(float windowHeight) const;

private:
    void layOut(size_t shown);

    ofBitmapText text, promptText;
    size_t laidOutLines = 0;
};
