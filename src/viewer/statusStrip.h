// statusStrip: what the viewer has to tell the user, in the window. One line
// at the bottom of the picture area, over the picture, for a few seconds: a
// picture that did not load and why, where the settings were saved or read
// from, a shader that did not build. Once it receives reports, every report
// with a text to show comes here (ofReport.h), which also writes it to its
// stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ofBitmapFont.h"

class statusStrip {
public:
    /// How long a message stays, in milliseconds.
    static constexpr uint64_t showMillis = 6000;
    /// Space above and below a line's glyph cells.
    static constexpr int linePadding = 2;
    /// Height of a line of the strip in pixels: one line of bitmap glyph
    /// cells with its padding (18).
    static constexpr float height = ofBitmapCellHeight + 2 * linePadding;

    statusStrip() = default;
    /// Stops receiving reports, if it does.
    ~statusStrip();
    statusStrip(const statusStrip&) = delete;
    statusStrip& operator=(const statusStrip&) = delete;

    /// Becomes the status sink of reports: each shown text comes to show().
    void receiveReports();
    /// Shows `text` from now for showMillis, replacing what was shown.
    void show(const std::string& text, bool failure = false);
    /// Takes the message away at once.
    void hide();
    /// Whether a message shows now.
    bool visible() const;
    /// When the message shown goes away (the framework's clock, ms); 0 when
    /// none shows. A loop that draws only on request asks for a frame then.
    uint64_t expiresAtMillis() const;
    const std::string& text() const { return message; }
    bool failure() const { return failed; }

    /// Draws the message, if one shows, as a strip whose bottom edge is at
    /// `bottom`, from x to x + width; its height (0 when none shows).
    float draw(float x, float bottom, float width) const;

    /// `text` cut in its middle, with "..." in place of what was left out, to
    /// at most `maxChars` characters; unchanged when it is that short.
    static std::string shortenMiddle(const std::string& text, size_t maxChars);
    /// `text` as the strip shows it in lines of `fits` characters: one, or
    /// two broken at a space (where two spaces part it, first), the second
    /// cut at its end when still too long.
    static std::vector<std::string> lines(const std::string& text, size_t fits);

private:
    std::string message;
    bool failed = false;
    uint64_t expiresAt = 0;
};

/// Text on a dark strip from x to x + width whose bottom edge is at
/// `bottom`, in `textColour` (0xRRGGBB): one line, or two broken at a space
/// (where two spaces part the text, first) when it is too long for one, the
/// second cut at its end when still too long; the strip's height. The status strip and the
/// information line look alike.
float drawTextStrip(const std::string& text, float x, float bottom, float width, int textColour);
