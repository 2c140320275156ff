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
#include <functional>
#include <set>

#include "blendControls.h"
#include "blendModeNames.h"
#include "galleryGrid.h"
#include "ofReport.h"
#include "renderInputs.h"

#ifndef QUORVANE_VERSION
// Stands in when the build defines no version; --version then prints this word.
#define QUORVANE_VERSION "unknown"
#endif

namespace {

// --- Values -------------------------------------------------------------------

[[noreturn]] void usageError(const std::string& message) {
    // Status 2 sets a wrong command line apart from the 1 that renderBatch returns when pictures
    // failed.
    renderFail(message + " (see quorvane-render --help)", 2);
}

std::string formatted(float value) {
    // %g writes at most six significant digits and no trailing zeros (0.50 becomes "0.5"), which
    // fits easily in 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string allModeNames() {
    std::string names;
    for (const std::string& name : blendModeNames) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// Names typed for a mode besides its own: the usual spelling of the one
// the list spells its own way.
struct modeAlias {
    const char* typed;
    // Has to be a name in blendModeNames: parseMode returns the index found for it unchecked, and
    // modeIndex gives -1 for a name not in the list.
    const char* mode;
};
const modeAlias modeAliases[] = {{"Subtract", "Substract"}};

int modeIndex(const std::string& name) {
    // Whole names only; a part of a name is used just for the suggestion in closestModeName.
    for (size_t i = 0; i < blendModeNames.size(); ++i)
        if (strcasecmp(name.c_str(), blendModeNames[i].c_str()) == 0) return int(i);
    return -1;
}

// Edits (insert, delete, change a letter) from one to the other, in any case.
size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the usual distance table is enough: after round i, row[j] is the distance from
    // the first i letters of `a` to the first j of `b`. "dodg" to "dodge" ends at 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's value for j - 1, which row[j - 1] no longer has once it is
        // overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower((unsigned char)a[i - 1]) == std::tolower((unsigned char)b[j - 1]);
            // The cheapest of dropping a letter of `a`, adding one of `b`, or going on from the
            // diagonal, which costs nothing when the letters agree.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool containsInAnyCase(const std::string& name, const std::string& part) {
    // strcasestr finds an empty part in every name; the guard makes an empty text count as held by
    // none.
    return !part.empty() && strcasestr(name.c_str(), part.c_str()) != nullptr;
}

// The mode name nearest to what was typed: one that holds it ("dodge"),
// else the fewest edits away; the first of equals.
const std::string& closestModeName(const std::string& typed) {
    // The distance takes time in proportion to both lengths, so a very long argument is cut before
    // it is compared with every name.
    const std::string text = typed.substr(0, 64);
    size_t best = 0;
    long bestDistance = LONG_MAX;
    for (size_t i = 0; i < blendModeNames.size(); ++i) {
        // The 1000 taken off puts the names that hold the text ahead of the others, and the
        // shortest of them first: a ten-letter name holding "dodge" scores 5 - 1000 = -995, while
        // a name without it scores 0 or more.
        const long d = long(editDistance(text, blendModeNames[i])) - (containsInAnyCase(blendModeNames[i], text) ? 1000 : 0);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return blendModeNames[best];
}

int parseMode(const std::string& text) {
    // Listed names go first, then aliases, then numbers, so neither an alias nor an index can hide
    // a listed name.
    const int named = modeIndex(text);
    if (named >= 0) return named;
    for (const modeAlias& alias : modeAliases)
        if (strcasecmp(text.c_str(), alias.typed) == 0) return modeIndex(alias.mode);
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        // More than three digits count as out of range without being converted: "007" is mode 7,
        // "0007" is refused. This holds as long as the list has no more than 1000 names.
        long index = text.size() > 3 ? LONG_MAX : std::strtol(text.c_str(), nullptr, 10);
        if (index < long(blendModeNames.size())) return int(index);
        usageError("blend mode " + text + " is out of range: the modes are numbered 0 to " +
                   std::to_string(blendModeNames.size() - 1));
    }
    usageError("unknown blend mode '" + text + "' (did you mean " + closestModeName(text) +
               "?); the modes are: " + allModeNames());
}

float parseNumber(const std::string& option, const std::string& text, float low, float high) {
    char* end = nullptr;
    errno = 0;
    // An empty text leaves `end` null, so the test below must ask text.empty() before it looks at
    // *end. That test also refuses trailing characters ("0.5x"), values beyond a double ("1e999"),
    // and "inf" and "nan", which strtod itself accepts.
    double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
        usageError(option + " takes a number, not '" + text + "'");
    }
    // Both bounds are allowed. They are compared before the value is narrowed to float: 1.00000001
    // is refused against a high of 1, though as a float it would have become 1.
    if (value < low || value > high) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", double(low), double(high));
        usageError(option + " takes a number from " + range + ", not " + text);
    }
    return float(value);
}

int parseWhole(const std::string& option, const std::string& text, int low, int high, const char* unit = "") {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        usageError(option + " takes a whole number" + unit + ", not '" + text + "'");
    // The bounds pass through float, which holds whole numbers exactly up to 2^24; a larger `high`
    // could be shifted.
    return int(parseNumber(option, text, float(low), float(high)));
}

// The types' names without the dot, as --format takes them: "png, jpg, ...
// or tiff".
std::string formatNames() {
    std::vector<std::string> names;
    // An unused place in `endings` is null, and ending + 1 skips the dot.
    for (const ofImageFileTypeInfo& row : ofImageFileTypes)
        for (const char* ending : row.endings)
            if (ending) names.push_back(ending + 1);
    std::string list;
    // Testing i == 0 first lets a single name stand without a joint; three names come out as "a, b
    // or c".
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

// The names of the types with `setting`, "JPEG and WebP".
std::string typesWith(bool ofImageFileTypeInfo::*setting) {
    std::vector<std::string> names;
    // `setting` points to a member, so the caller chooses which of the row's flags is read; the
    // same pointers serve as `fits` in the option table.
    for (const ofImageFileTypeInfo& row : ofImageFileTypes)
        if (row.*setting) names.push_back(row.name);
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return list;
}

// ".png, .jpg/.jpeg, ...": each type's endings together.
std::string endingsByType() {
    std::string list;
    for (const ofImageFileTypeInfo& row : ofImageFileTypes) {
        list += list.empty() ? "" : ", ";
        // The first ending is used unchecked, so every type needs one; the second may be null.
        list += row.endings[0];
        if (row.endings[1]) list += std::string("/") + row.endings[1];
    }
    return list;
}

ofImageFileType parseFormat(const std::string& text) {
    ofImageFileType type;
    // The text also becomes the end of every output name in a batch, where a slash would lead into
    // another folder. The leading dot may be left out.
    if (text.empty() || text.find('/') != std::string::npos ||
        !ofImageFileTypeFromName(text[0] == '.' ? text : "." + text, type))
        usageError("--format takes " + formatNames() + ", not '" + text + "'");
    return type;
}

// Relative names are taken from the folder the tool was started in (the
// framework would put them below data/).
std::string absolute(const std::string& path) {
    // An empty name stays empty instead of turning into the current folder.
    if (path.empty() || path[0] == '/') return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) renderFail("cannot tell the current folder");
    // Joined without tidying: "../a.png" from /work/run becomes /work/run/../a.png.
    return std::string(folder) + "/" + path;
}

// `shown` keeps what was typed, for messages; `path` is what the file calls get.
namedFile named(const std::string& name) { return {name, absolute(name)}; }

// --- The options as a table ---------------------------------------------------

constexpr int largestCellWidth = 2048;

// What the command line holds while it is read.
struct parsing {
    renderOptions o;
    std::vector<std::string> files;
    // Empty means that --out-dir was not given, since the option refuses an empty name.
    std::string outDir;
    std::set<std::string> given;  ///< the options named, for the checks at the end
};

// One option: its name, the name of its value ("" for a switch), its help
// (lines after the first indented under it), what it sets and the output
// types it is for (those with the setting, when one is named). A section of
// the help starts before a row with `newSection`, under its `heading`; a
// `note` follows a row's lines.
struct optionRow {
    std::string name, value, help;
    std::function<void(parsing&, const std::string&)> apply;
    bool ofImageFileTypeInfo::*fits = nullptr;
    bool newSection = false;
    std::string heading, note;
};

// Declared ahead because the --help action in the table prints this text, which is itself made
// from the table.
std::string usageText();

std::string lowerCase(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the cast.
    for (char& c : text) c = char(std::tolower((unsigned char)c));
    return text;
}

std::vector<optionRow> makeOptionTable() {
    std::vector<optionRow> rows;
    auto add = [&rows](const std::string& name, const std::string& value, const std::string& help,
                       std::function<void(parsing&, const std::string&)> apply) -> optionRow& {
        optionRow row;
        row.name = name;
        row.value = value;
        row.help = help;
        row.apply = std::move(apply);
        rows.push_back(std::move(row));
        return rows.back();
    };
    auto section = [](optionRow& row, const std::string& heading) {
        row.newSection = true;
        row.heading = heading;
    };

    for (const blendControl& control : blendControls) {
        const blendControl* c = &control;
        optionRow& row = add(control.option, "", "", [c](parsing& p, const std::string& text) {
            if (c->number) p.o.params.*c->number = parseNumber(c->option, text, c->low, c->high);
            else p.o.params.*c->choice = parseMode(text);
        });
        if (control.kind == blendControlKind::modeList) {
            row.value = "NAME|INDEX";
            row.help = "blend mode by name (any case) or number 0-" + std::to_string(blendModeNames.size() - 1) + " (" +
                       blendModeNames[size_t(control.start)] + ")";
            for (const modeAlias& alias : modeAliases)
                row.help += std::string("\n") + alias.typed + " is taken for " + alias.mode;
        } else {
            row.value = "F";
            row.help = lowerCase(control.label) + ", " + formatted(control.low) + " to " + formatted(control.high) +
                       " (" + formatted(control.start) + ")";
        }
    }
    section(rows.front(), "Blend (the viewer's start values when left out):");
    const galleryGrid grid = galleryGridFor(int(blendModeNames.size()));
    add("--shaders", "DIR", "folder of myShader.vert and myShader.frag\n(the viewer's data/shaders)",
        [](parsing& p, const std::string& text) { p.o.shaders = absolute(text); });
    add("--gallery", "",
        "all " + std::to_string(blendModeNames.size()) + " modes in a " + std::to_string(grid.columns) + " x " +
            std::to_string(grid.rows) + " grid, each labelled",
        [](parsing& p, const std::string&) { p.o.gallery = true; });
    add("--partial", "", "a JPEG or PNG that ends early is drawn as far as it decodes\n(the rest transparent), not refused",
        [](parsing& p, const std::string&) { p.o.partial = true; });
    add("--cell-width", "N",
        "width of a gallery cell in pixels, 1 to " + std::to_string(largestCellWidth) +
            " (256, or\nBASE's width when smaller)",
        [](parsing& p, const std::string& text) {
            p.o.cellWidth = parseWhole("--cell-width", text, 1, largestCellWidth, " of pixels");
        });

    add("--frame", "N",
        "frame N (from 0) alone of an animated BASE or BLEND (GIF,\nWebP); without it a .webp OUT is the whole blended\nanimation with its delays and loop count, any other OUT\nits first frame",
        [](parsing& p, const std::string& text) {
            p.o.frame = parseWhole("--frame", text, 0, 1000000, " of a frame");
        });

    section(add("--format", "TYPE", "with --out-dir: " + formatNames() + " (png)",
                [](parsing& p, const std::string& text) {
                    p.o.save.type = parseFormat(text);
                    p.o.ending = lowerCase("." + text.substr(text[0] == '.' ? 1 : 0));
                }),
            "Output (the type from OUT's ending: " + endingsByType() + "):");
    add("--quality", "N", typesWith(&ofImageFileTypeInfo::takesQuality) + ", 1 to 100 (90)",
        [](parsing& p, const std::string& text) { p.o.save.quality = parseWhole("--quality", text, 1, 100); })
        .fits = &ofImageFileTypeInfo::takesQuality;
    add("--lossless", "", typesWith(&ofImageFileTypeInfo::takesLossless) + " without loss",
        [](parsing& p, const std::string&) { p.o.save.lossless = true; })
        .fits = &ofImageFileTypeInfo::takesLossless;
    add("--compression", "N", typesWith(&ofImageFileTypeInfo::takesCompression) + ", 0 (fastest) to 9 (smallest file) (3)",
        [](parsing& p, const std::string& text) { p.o.save.compression = parseWhole("--compression", text, 0, 9); })
        .fits = &ofImageFileTypeInfo::takesCompression;
    add("--keep-alpha", "",
        "write the shader's alpha too (" + typesWith(&ofImageFileTypeInfo::keepsAlpha) +
            "); without\nit the output is exactly what the viewer's window shows",
        [](parsing& p, const std::string&) { p.o.keepAlpha = true; })
        .fits = &ofImageFileTypeInfo::keepsAlpha;

    section(add("--blend", "FILE", "the blend picture for every BASE",
                [](parsing& p, const std::string& text) { p.o.blend = named(text); }),
            "Many pictures:");
    add("--out-dir", "DIR", "the folder to write into (made when missing); an output\nalready there is replaced",
        [](parsing& p, const std::string& text) {
            if (text.empty()) usageError("--out-dir takes a folder name, not ''");
            p.outDir = text;
        })
        .note = "  A picture that fails is reported and skipped; the status is 1 when any\n"
                "  failed. A last line sums up; on a terminal a progress line shows meanwhile.\n";

    section(add("--help", "", "this text",
                [](parsing&, const std::string&) {
                    std::string text = usageText();
                    if (!text.empty() && text.back() == '\n') text.pop_back();
                    ofReport(ofReportKind::output, OF_LOG_NOTICE, text);
                    std::exit(0);
                }),
            "");
    add("--version", "", "the version", [](parsing&, const std::string&) {
        ofReport(ofReportKind::output, OF_LOG_NOTICE, std::string("quorvane-render ") + QUORVANE_VERSION);
        std::exit(0);
    });
    return rows;
}

const std::vector<optionRow>& optionTable() {
    // Built at the first call and not changed afterwards, so the pointers from optionNamed stay
    // good. makeOptionTable must not call this function while it builds; the --help action may, as
    // it runs later.
    static const std::vector<optionRow> rows = makeOptionTable();
    return rows;
}

const optionRow* optionNamed(const std::string& name) {
    // Exact names only: no shortened options and no --name=value.
    for (const optionRow& row : optionTable())
        if (row.name == name) return &row;
    return nullptr;
}

// --- Help -----------------------------------------------------------------------

const char* const usageHead =
    "Usage: quorvane-render [options] BASE BLEND OUT\n"
    "       quorvane-render [options] --blend BLEND --out-dir DIR BASE...\n"
    "Blends BLEND into BASE as the Quorvane viewer shows it and writes the result,\n"
    "at BASE's size, to OUT; or does so for every BASE, writing DIR/NAME.png (the\n"
    "base's name with the output's ending) in one run. Needs no display.\n";

// "  --option VALUE    what": the option and its value name in a column of
// their own, the help's further lines under the first.
std::string usageLines(const optionRow& row) {
    std::string text;
    std::string left = "  " + row.name + (row.value.empty() ? "" : " " + row.value);
    size_t from = 0;
    for (;;) {
        const size_t end = row.help.find('\n', from);
        // Pads to 21 columns, or by one space when the left side is longer. "  --quality N" has 13
        // characters and gets 8 spaces; a further help line starts from an empty left side and
        // gets all 21.
        left.resize(std::max(left.size() + 1, size_t(21)), ' ');
        text += left + row.help.substr(from, end == std::string::npos ? std::string::npos : end - from) + "\n";
        if (end == std::string::npos) return text + row.note;
        from = end + 1;
        left = "";
    }
}

std::string usageText() {
    std::string text = usageHead;
    for (const optionRow& row : optionTable()) {
        // An empty heading leaves just a blank line, which sets --help and --version apart.
        if (row.newSection) text += "\n" + (row.heading.empty() ? "" : row.heading + "\n");
        text += usageLines(row);
    }
    return text;
}

// --- Checks once all is read -------------------------------------------------

void checkCombinations(const parsing& p) {
    const ofImageFileTypeInfo& type = ofImageFileTypeInfoOf(p.o.save.type);
    // Goes by the options named, not by their values: --quality 90 is refused for a type without
    // quality even though 90 is the default.
    for (const optionRow& row : optionTable())
        if (row.fits && p.given.count(row.name) && !(type.*row.fits))
            usageError(row.name + " is for " + typesWith(row.fits) + " output, not " + type.name);
    // A conflict between two options, which `fits` cannot express, as it ties one option to the
    // output type.
    if (p.given.count("--lossless") && p.given.count("--quality"))
        usageError("--lossless and --quality exclude each other");
}

// The output replaces whatever file its name leads to, so an input under any
// of its names (a symbolic or a hard link too) would be lost.
void checkOutputIsNoInput(const renderOptions& o) {
    // For the single picture only, whose three names must be set by now. An OUT that does not
    // exist yet passes, since sameFile needs both files; a batch makes its own check in
    // planOutputs.
    const std::pair<const namedFile*, const char*> inputs[] = {{&o.bases[0], "BASE"}, {&o.blend, "BLEND"}};
    for (const auto& [input, role] : inputs)
        if (sameFile(o.out.path, input->path))
            usageError("OUT " + o.out.shown + " is the same file as " + role + " " + input->shown +
                       "; an input is never replaced");
}

}  // namespace

void renderFail(const std::string& message, int status) {
    // One line, whatever the names in it hold.
    ofReport(ofReportKind::problem, OF_LOG_ERROR, "quorvane-render: " + ofShownName(message));
    std::exit(status);
}

renderOptions parseRenderOptions(int argc, char** argv) {
    parsing p;
    renderOptions& o = p.o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const optionRow* row = optionNamed(arg == "-h" ? "--help" : arg)) {
            std::string value;
            if (!row->value.empty()) {
                if (i + 1 >= argc) usageError(arg + " needs a value");
                value = argv[++i];
            }
            row->apply(p, value);
            p.given.insert(row->name);
        } else if (arg == "--") {
            for (++i; i < argc; ++i) p.files.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option " + arg);
        } else {
            p.files.push_back(arg);
        }
    }

    const bool blendGiven = p.given.count("--blend") > 0;
    if (!p.outDir.empty() || blendGiven) {
        if (p.outDir.empty()) usageError("--blend names the blend for many pictures and needs --out-dir DIR");
        if (!blendGiven) usageError("--out-dir needs --blend BLEND, the blend for every picture");
        if (p.files.empty()) usageError("--out-dir needs at least one BASE picture");
        for (const std::string& f : p.files) o.bases.push_back(named(f));
        o.outDir = named(p.outDir);
    } else {
        if (p.files.size() != 3)
            usageError("expects BASE BLEND OUT, got " + std::to_string(p.files.size()) + " file names");
        if (p.given.count("--format")) usageError("--format is for --out-dir; a single OUT takes its type from its ending");
        o.bases.push_back(named(p.files[0]));
        o.blend = named(p.files[1]);
        o.out = named(p.files[2]);
        if (!ofImageFileTypeFromName(o.out.path, o.save.type))
            usageError(o.out.shown + ": the output's name must end in one of " + ofImageFileEndingList());
        checkOutputIsNoInput(o);
        // A named pipe, a device or another user's planted link is no place
        // for a picture: refused before anything is drawn.
        const std::string unwritable = unwritableOutput(o.out.path);
        if (!unwritable.empty()) renderFail("cannot write " + o.out.shown + ": " + unwritable, 2);
    }
    checkCombinations(p);
    return o;
}
