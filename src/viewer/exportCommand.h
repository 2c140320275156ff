// The words of an export: the quorvane-render command line that makes the
// file the viewer shows (the blend options with values that read back as the
// very floats on screen), written out for a POSIX shell, and the name the
// file gets. Plain text work, no GL, no processes.
#pragma once
#include <string>
#include <vector>

#include "blendControls.h"

/// What an export renders: both pictures (absolute paths; "" for a slot
/// without one) and the values; with a cell width, the sheet of every mode
/// (quorvane-render's gallery) in cells that wide instead of the blend.
struct exportPicture {
    std::string base, blend;
    blendParams params;
    int galleryCellWidth = 0;  ///< 0: the blend at the base's size
    /// Either picture is animated: the blended animation is written as an
    /// animated WebP, or with `frame` (0 on) that frame alone as a PNG.
    bool animation = false;
    int frame = -1;
};

/// The renderer's options for what `picture` asks beyond the blend (none,
/// or "--frame N"), and the ending of its file (".png" or ".webp").
std::vector<std::string> animationArguments(const exportPicture& picture);
const char* exportEnding(const exportPicture& picture);

/// The shortest decimal form of `value` that reads back (strtod, then to
/// float, as quorvane-render reads it) as the same float.
std::string exactNumber(float value);

/// `text` as one word of a POSIX shell, to be printed and pasted: unchanged
/// when it holds only characters no shell acts on, else in single quotes
/// ('\'' for a quote), with every byte that is not printable (see
/// ofPrintable) made by a printf piece, "$(printf '\033')", so that the
/// word prints as text and runs as the bytes it stands for. Newlines that
/// end it stay in the quotes as they are.
std::string shellWord(const std::string& text);

/// The words, each as shellWord gives it, joined by spaces, on one line: a
/// word that ends in a newline is made in a variable first
/// (quorvane_word1="$(printf '...\056')"; then "${quorvane_word1%.}").
std::string shellLine(const std::vector<std::string>& words);

/// quorvane-render's options for `params`, row by row of blendControls: the
/// mode by its name, the numbers as exactNumber gives them.
std::vector<std::string> blendArguments(const blendParams& params);

/// quorvane-render's options for `picture`: blendArguments, or for a
/// gallery the same without the mode (every cell has its own) and
/// "--gallery --cell-width N".
std::vector<std::string> exportArguments(const exportPicture& picture);

/// What the file's name says after the base's: the mode's name, or
/// "gallery".
std::string exportName(const exportPicture& picture);

/// "STEM-MODE.png" in `folder`, or "STEM-MODE-2.png", "-3"...: the first
/// path at which nothing (no file, folder or link) is there yet; "" when
/// a thousand are taken. `ending` replaces ".png".
std::string freeExportPath(const std::string& folder, const std::string& stem, const std::string& mode,
                           const std::string& ending = ".png");
