// Parsing quorvane-render's arguments: every value checked for its type and
// range, and the combinations checked once all are read, so the message can
// name what does not fit with what.
#include "renderOptions.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blendControls.h"
#include "blendModeNames.h"
#include "galleryGrid.h"

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif

namespace {

const char* const usageHead =
    "Usage: quorvane-render [options] BASE BLEND OUT\n"
    "       quorvane-render [options] --blend BLEND --out-dir DIR BASE...\n"
    "Blends BLEND into BASE as the Quorvane viewer shows it and writes the result,\n"
    "at BASE's size, to OUT; or does so for every BASE, writing DIR/NAME.png (the\n"
    "base's name with the output's ending) in one run. Needs no display.\n"
    "\n"
    "Blend (the viewer's start values when left out):\n";
// Here come the blend controls' lines and the gallery's.
const char* const usageTail =
    "  --cell-width N     width of a gallery cell in pixels, 1 to 2048 (256, or\n"
    "                     BASE's width when smaller)\n"
    "\n"
    "Output (the type from OUT's ending: .png, .jpg/.jpeg, .webp, .tif/.tiff):\n"
    "  --format TYPE      with --out-dir: png, jpg, jpeg, webp, tif or tiff (png)\n"
    "  --quality N        JPEG and WebP, 1 to 100 (90)\n"
    "  --lossless         WebP without loss\n"
    "  --compression N    PNG, 0 (fastest) to 9 (smallest file) (3)\n"
    "  --keep-alpha       write the shader's alpha too (PNG, WebP, TIFF); without\n"
    "                     it the output is exactly what the viewer's window shows\n"
    "\n"
    "Many pictures:\n"
    "  --blend FILE       the blend picture for every BASE\n"
    "  --out-dir DIR      the folder to write into (made when missing); an output\n"
    "                     already there is replaced\n"
    "  A picture that fails is reported and skipped; the status is 1 when any\n"
    "  failed. A last line sums up; on a terminal a progress line shows meanwhile.\n"
    "\n"
    "  --help             this text\n"
    "  --version          the version\n";

constexpr int largestCellWidth = 2048;

// "  --option VALUE    what": the option and its value name in a column of
// their own.
std::string usageLine(const std::string& option, const std::string& what) {
    std::string line = "  " + option;
    line.resize(std::max(line.size() + 1, size_t(21)), ' ');
    return line + what + "\n";
}

std::string formatted(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string usageText() {
    std::string text = usageHead;
    for (const blendControl& row : blendControls) {
        if (row.kind == blendControlKind::modeList) {
            text += usageLine(std::string(row.option) + " NAME|INDEX",
                              "blend mode by name (any case) or number 0-" + std::to_string(blendModeNames.size() - 1) +
                                  " (" + blendModeNames[size_t(row.start)] + ")");
        } else {
            std::string what = row.label;
            for (char& c : what) c = char(std::tolower((unsigned char)c));
            text += usageLine(std::string(row.option) + " F", what + ", " + formatted(row.low) + " to " +
                                                                  formatted(row.high) + " (" + formatted(row.start) + ")");
        }
    }
    const galleryGrid grid = galleryGridFor(int(blendModeNames.size()));
    text += usageLine("--shaders DIR", "folder of myShader.vert and myShader.frag");
    text += usageLine("", "(the viewer's data/shaders)");
    text += usageLine("--gallery", "all " + std::to_string(blendModeNames.size()) + " modes in a " +
                                       std::to_string(grid.columns) + " x " + std::to_string(grid.rows) +
                                       " grid, each labelled");
    return text + usageTail;
}

[[noreturn]] void usageError(const std::string& message) {
    renderFail(message + " (see quorvane-render --help)", 2);
}

std::string allModeNames() {
    std::string names;
    for (const std::string& name : blendModeNames) names += (names.empty() ? "" : ", ") + name;
    return names;
}

int parseMode(const std::string& text) {
    for (size_t i = 0; i < blendModeNames.size(); ++i)
        if (strcasecmp(text.c_str(), blendModeNames[i].c_str()) == 0) return int(i);
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        long index = text.size() > 3 ? LONG_MAX : std::strtol(text.c_str(), nullptr, 10);
        if (index < long(blendModeNames.size())) return int(index);
        usageError("blend mode " + text + " is out of range: the modes are numbered 0 to " +
                   std::to_string(blendModeNames.size() - 1));
    }
    usageError("unknown blend mode '" + text + "'; the modes are: " + allModeNames());
}

float parseNumber(const std::string& option, const std::string& text, float low, float high) {
    char* end = nullptr;
    errno = 0;
    double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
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

int parseWhole(const std::string& option, const std::string& text, int low, int high) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        usageError(option + " takes a whole number, not '" + text + "'");
    return int(parseNumber(option, text, float(low), float(high)));
}

ofImageFileType parseFormat(const std::string& text) {
    ofImageFileType type;
    if (text.empty() || text.find('/') != std::string::npos ||
        !ofImageFileTypeFromName(text[0] == '.' ? text : "." + text, type))
        usageError("--format takes png, jpg, jpeg, webp, tif or tiff, not '" + text + "'");
    return type;
}

// Relative names are taken from the folder the tool was started in (the
// framework would put them below data/).
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) renderFail("cannot tell the current folder");
    return std::string(folder) + "/" + path;
}

const blendControl* blendControlOfOption(const std::string& arg) {
    for (const blendControl& row : blendControls)
        if (arg == row.option) return &row;
    return nullptr;
}

namedFile named(const std::string& name) { return {name, absolute(name)}; }

// What was given explicitly, so that combinations can be checked at the end.
struct given {
    bool quality = false, compression = false, format = false, blend = false;
};

void checkCombinations(const renderOptions& o, const given& g) {
    const ofImageFileType type = o.save.type;
    const char* typeName = type == ofImageFileType::png    ? "PNG"
                           : type == ofImageFileType::jpeg ? "JPEG"
                           : type == ofImageFileType::webp ? "WebP"
                                                           : "TIFF";
    if (g.quality && type != ofImageFileType::jpeg && type != ofImageFileType::webp)
        usageError(std::string("--quality is for JPEG and WebP output, not ") + typeName);
    if (o.save.lossless && type != ofImageFileType::webp)
        usageError(std::string("--lossless is for WebP output, not ") + typeName);
    if (o.save.lossless && g.quality) usageError("--lossless and --quality exclude each other");
    if (g.compression && type != ofImageFileType::png)
        usageError(std::string("--compression is for PNG output, not ") + typeName);
    if (o.keepAlpha && !ofImageFileTypeKeepsAlpha(type))
        usageError("--keep-alpha needs PNG, WebP or TIFF output: JPEG holds no transparency");
}

}  // namespace

void renderFail(const std::string& message, int status) {
    std::fprintf(stderr, "quorvane-render: %s\n", message.c_str());
    std::exit(status);
}

renderOptions parseRenderOptions(int argc, char** argv) {
    renderOptions o;
    given g;
    std::vector<std::string> files;
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText().c_str(), stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("quorvane-render %s\n", QUORVANE_VERSION);
            std::exit(0);
        } else if (const blendControl* row = blendControlOfOption(arg)) {
            if (row->number) o.params.*row->number = parseNumber(arg, value(), row->low, row->high);
            else o.params.*row->choice = parseMode(value());
        } else if (arg == "--shaders") {
            o.shaders = absolute(value());
        } else if (arg == "--gallery") {
            o.gallery = true;
        } else if (arg == "--cell-width") {
            const std::string text = value();
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                usageError("--cell-width takes a whole number of pixels, not '" + text + "'");
            o.cellWidth = int(parseNumber(arg, text, 1, largestCellWidth));
        } else if (arg == "--format") {
            const std::string text = value();
            o.save.type = parseFormat(text);
            o.ending = "." + text.substr(text[0] == '.' ? 1 : 0);
            for (char& c : o.ending) c = char(std::tolower((unsigned char)c));
            g.format = true;
        } else if (arg == "--quality") {
            o.save.quality = parseWhole(arg, value(), 1, 100);
            g.quality = true;
        } else if (arg == "--lossless") {
            o.save.lossless = true;
        } else if (arg == "--compression") {
            o.save.compression = parseWhole(arg, value(), 0, 9);
            g.compression = true;
        } else if (arg == "--keep-alpha") {
            o.keepAlpha = true;
        } else if (arg == "--blend") {
            o.blend = named(value());
            g.blend = true;
        } else if (arg == "--out-dir") {
            outDir = value();
            if (outDir.empty()) usageError("--out-dir takes a folder name, not ''");
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            usageError("unknown option " + arg);
        } else {
            if (arg == "--") {
                for (++i; i < argc; ++i) files.push_back(argv[i]);
                break;
            }
            files.push_back(arg);
        }
    }

    if (!outDir.empty() || g.blend) {
        if (outDir.empty()) usageError("--blend names the blend for many pictures and needs --out-dir DIR");
        if (!g.blend) usageError("--out-dir needs --blend BLEND, the blend for every picture");
        if (files.empty()) usageError("--out-dir needs at least one BASE picture");
        for (const std::string& f : files) o.bases.push_back(named(f));
        o.outDir = named(outDir);
    } else {
        if (files.size() != 3)
            usageError("expects BASE BLEND OUT, got " + std::to_string(files.size()) + " file names");
        if (g.format) usageError("--format is for --out-dir; a single OUT takes its type from its ending");
        o.bases.push_back(named(files[0]));
        o.blend = named(files[1]);
        o.out = named(files[2]);
        if (!ofImageFileTypeFromName(o.out.path, o.save.type))
            usageError(o.out.shown + ": the output's name must end in one of " + ofImageFileEndings);
    }
    checkCombinations(o, g);
    return o;
}
