// quorvane-render: the viewer's blend of two pictures written to a PNG file,
// from the command line and without a display. It draws with the viewer's
// own shader files, image loader and draw pass, on the headless back end.
//
//   quorvane-render [--mode NAME|INDEX] [--mix F] [--contrast F]
//                   [--brightness F] [--shaders DIR] BASE BLEND OUT.png
//   quorvane-render --gallery [--cell-width N] [same options] BASE BLEND OUT.png
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blendModeNames.h"
#include "blendRender.h"
#include "dataLocation.h"
#include "ofAppHeadless.h"
#include "ofImage.h"
#include "ofImageDecoder.h"
#include "ofImageSave.h"
#include "ofLog.h"
#include "shaderProgram.h"

namespace {

// The mode numbers, the count of 25 and the cell widths are typed out here, while the code takes
// them from blendModeNames and the constants below; a change there needs the same change in this
// text.
const char* const usageText =
    "Usage: quorvane-render [options] BASE BLEND OUT.png\n"
    "Blends BLEND into BASE as the Quorvane viewer shows it and writes the result,\n"
    "at BASE's size, to OUT.png. Needs no display.\n"
    "\n"
    "Options (the viewer's start values when left out):\n"
    "  --mode NAME|INDEX  blend mode by name (any case) or number 0-24 (Normal)\n"
    "  --mix F            blend mix, 0 to 1 (1)\n"
    "  --contrast F       contrast, 0 to 5 (1)\n"
    "  --brightness F     brightness, -1 to 1 (0)\n"
    "  --shaders DIR      folder of myShader.vert and myShader.frag\n"
    "                     (the viewer's data/shaders)\n"
    "  --gallery          all 25 modes in a 5 x 5 grid, each labelled\n"
    "  --cell-width N     width of a gallery cell in pixels, 1 to 2048 (256, or\n"
    "                     BASE's width when smaller)\n"
    "  --help             this text\n";

constexpr int defaultCellWidth = 256, largestCellWidth = 2048;

// An empty shaders and a cellWidth of 0 both mean "not given" and are settled in main. The parser
// refuses a cell width below 1, so 0 cannot come from the user.
struct options {
    blendParams params;
    bool gallery = false;
    int cellWidth = 0;  ///< 0: the default
    std::string shaders, base, blend, out;     ///< absolute
    std::string baseName, blendName, outName;  ///< as given, for messages
};

// Status 1 is for a run that failed, 2 for a wrong command line (through usageError). std::exit
// does not unwind the stack, so destructors of locals in the callers do not run. Being noreturn
// lets functions such as parseMode end in a failure without a return value.
[[noreturn]] void fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "quorvane-render: %s\n", message.c_str());
    std::exit(status);
}

[[noreturn]] void usageError(const std::string& message) {
    fail(message + " (see quorvane-render --help)", 2);
}

std::string allModeNames() {
    std::string names;
    for (const std::string& name : blendModeNames) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// Names are tried first, ignoring case, then text made only of digits is taken as an index. A sign
// or a space therefore leads to the unknown mode message, not the range one.
int parseMode(const std::string& text) {
    for (size_t i = 0; i < blendModeNames.size(); ++i)
        if (strcasecmp(text.c_str(), blendModeNames[i].c_str()) == 0) return int(i);
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        // More than three digits become LONG_MAX without being converted, so a number of any
        // length ends in the range message below.
        long index = text.size() > 3 ? LONG_MAX : std::strtol(text.c_str(), nullptr, 10);
        if (index < long(blendModeNames.size())) return int(index);
        usageError("blend mode " + text + " is out of range: the modes are numbered 0 to " +
                   std::to_string(blendModeNames.size() - 1));
    }
    usageError("unknown blend mode '" + text + "'; the modes are: " + allModeNames());
}

// Both bounds are allowed values. Text that is no number and a number out of range get different
// messages, and neither returns.
float parseNumber(const std::string& option, const std::string& text, float low, float high) {
    char* end = nullptr;
    // strtod sets errno only on an error and never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    // The empty test comes first because end is still null then. The end test refuses trailing
    // text such as "0.5x", ERANGE refuses "1e999", and isfinite refuses "nan", which would slip
    // through the range check since its comparisons with NaN are both false.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
        usageError(option + " takes a number, not '" + text + "'");
    }
    if (value < low || value > high) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", double(low), double(high));
        usageError(option + " takes a number from " + range + ", not " + text);
    }
    return float(value);
}

// Relative names are taken from the folder the tool was started in (the
// framework would put them below data/).
std::string absolute(const std::string& path) {
    // An empty path stays empty, so --shaders "" still selects the viewer's own shaders in main.
    if (path.empty() || path[0] == '/') return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) fail("cannot tell the current folder");
    // Joined as text, with nothing resolved: "../a.png" in /home/x becomes "/home/x/../a.png".
    return std::string(folder) + "/" + path;
}

// Options and file names may be mixed, and a repeated option keeps its last value. A wrong command
// line ends the program here, so a returned result has exactly three files and numbers within
// their ranges.
options parseArguments(int argc, char** argv) {
    options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances the loop's own i, so the value is not read again as an argument. It takes the
        // next argument whatever it looks like, which is what lets "--brightness -0.5" work.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            std::exit(0);
        } else if (arg == "--mode") {
            o.params.blendMode = parseMode(value());
        } else if (arg == "--mix") {
            o.params.blendMix = parseNumber(arg, value(), 0, 1);
        } else if (arg == "--contrast") {
            o.params.contrast = parseNumber(arg, value(), 0, 5);
        } else if (arg == "--brightness") {
            o.params.brightness = parseNumber(arg, value(), -1, 1);
        } else if (arg == "--shaders") {
            o.shaders = absolute(value());
        } else if (arg == "--gallery") {
            o.gallery = true;
        } else if (arg == "--cell-width") {
            const std::string text = value();
            // Checked before parseNumber, which would accept "1.5" or "1e2". Whole numbers up to
            // 2048 are exact in a float, so the cast back to int loses nothing.
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                usageError("--cell-width takes a whole number of pixels, not '" + text + "'");
            o.cellWidth = int(parseNumber(arg, text, 1, largestCellWidth));
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            usageError("unknown option " + arg);
        } else {
            if (arg == "--") {
                // Everything after "--" is a file name, even with a leading dash; the first ++i
                // steps over the "--" itself.
                for (++i; i < argc; ++i) files.push_back(argv[i]);
                break;
            }
            files.push_back(arg);
        }
    }
    if (files.size() != 3) usageError("expects BASE BLEND OUT.png, got " + std::to_string(files.size()) + " file names");
    o.baseName = files[0];
    o.blendName = files[1];
    o.outName = files[2];
    o.base = absolute(files[0]);
    o.blend = absolute(files[1]);
    o.out = absolute(files[2]);
    return o;
}

// stat follows symbolic links, so a link to a picture passes. The type tests come before access
// because a readable folder or pipe would pass that one.
void checkReadable(const std::string& shown, const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) fail("cannot read " + shown + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) fail("cannot read " + shown + ": it is a folder");
    if (!S_ISREG(info.st_mode)) fail("cannot read " + shown + ": not a regular file");
    if (access(path.c_str(), R_OK) != 0) fail("cannot read " + shown + ": " + std::strerror(errno));
}

void loadPicture(ofImage& image, const std::string& shown, const std::string& path) {
    if (!image.load(path))
        fail(shown + " is not a picture the viewer reads (PNG, JPEG, BMP, GIF, TIFF, TGA, WebP, PBM/PGM/PPM), "
                     "or it is damaged or too large");
}

void loadShaders(shaderProgram& shader, const std::string& folder) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local lines, so it must be removed before this function
    // returns.
    ofSetLogSink([&](const std::string& line) { lines.push_back(line); });
    shader.load(folder + "/myShader");
    ofSetLogSink(nullptr);
    if (shader.loaded) return;
    // Only the first logged line is reported, to keep the failure to one message; its trailing
    // newline goes because fail adds its own.
    std::string why = lines.empty() ? "" : lines.front();
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    fail("the shaders in " + folder + " did not build" + (why.empty() ? "" : ": " + why));
}

}  // namespace

// The order matters: the inputs are checked before the slower OpenGL setup, and the shaders can be
// built only once a context exists. Each step that fails exits through fail, so later steps can
// rely on the earlier ones.
int main(int argc, char** argv) {
    options o = parseArguments(argc, argv);
    if (o.shaders.empty()) {
        const std::string root = findDataRoot().folder;
        if (root.empty()) fail("no data folder with the viewer's shaders was found; name one with --shaders DIR");
        o.shaders = root + "/data/shaders";
    }

    // What the user named is checked before anything else can fail.
    checkReadable(o.baseName, o.base);
    checkReadable(o.blendName, o.blend);
    std::string error;
    // The decoder process starts while OpenGL is set up.
    ofSharedImageDecoder().start();
    if (!ofSetupHeadless(1, 1, error)) fail("no OpenGL: " + error);
    ofImage base, blend;
    loadPicture(base, o.baseName, o.base);
    loadPicture(blend, o.blendName, o.blend);
    shaderProgram shader;
    loadShaders(shader, o.shaders);

    renderedPicture picture;
    bool drawn;
    if (o.gallery) {
        const int baseWidth = int(base.getWidth()), baseHeight = int(base.getHeight());
        // Without --cell-width, a base narrower than 256 pixels keeps its own width and is not
        // enlarged.
        const int cellWidth = o.cellWidth > 0 ? o.cellWidth : std::min(defaultCellWidth, baseWidth);
        // Keeps the base's proportions: 1920 x 1080 at width 256 gives 144. A very flat base, such
        // as 4000 x 2, would round to 0, hence the minimum of 1.
        const int cellHeight = std::max(1, int(std::lround(double(cellWidth) * baseHeight / baseWidth)));
        drawn = renderGallery(shader, base, blend, o.params, cellWidth, cellHeight, picture, error);
    } else {
        drawn = renderBlend(shader, base, blend, o.params, picture, error);
    }
    // Both branches fill the same picture and error, so one check and one save serve them; the
    // output file is not touched when drawing failed.
    if (!drawn) fail("cannot draw the picture: " + error);
    if (!ofSavePng(o.out, picture.rgb, picture.width, picture.height, error))
        fail("cannot write " + o.outName + ": " + error);
    return 0;
}
