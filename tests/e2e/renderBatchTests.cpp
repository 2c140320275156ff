// quorvane-render's output types and batches end to end: the real binary
// with no DISPLAY. Every output type holds the picture the PNG holds (and
// the PNG is what the viewer shows, see renderToolTests), exactly where the
// type is lossless; --keep-alpha writes the shader's alpha; a batch writes
// every picture it can, reports each failure on its own line, sums up, and
// shows its progress only on a terminal.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <set>

#include "e2eSupport.h"
#include "pictureFiles.h"
#include "pngChunks.h"
#include "tempFolder.h"
#include "toolRun.h"

namespace {

// Gives 0 when the path cannot be read, a value the caller only compares. A file replaced by
// renaming a new one over it gets another inode, while one rewritten in place keeps its own.
ino_t inodeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// True when `line` is the batch's summary with these counts and some
// seconds with one decimal ("quorvane-render: 3 written, 5 failed, 0.4 s").
bool isSummary(const std::string& line, int written, int failed) {
    int w = -1, f = -1, whole = -1, tenth = -1, end = 0;
    // %n stores how many characters were read and does not count towards the 4, so `end` equals
    // the line's length only if " s" matched and nothing follows. For "quorvane-render: 3 written,
    // 5 failed, 0.4 s" whole is 0, tenth 4 and end 43; with "0.42 s" the 2 stands where the s
    // should be and end stays 0.
    return std::sscanf(line.c_str(), "quorvane-render: %d written, %d failed, %d.%1d s%n", &w, &f, &whole, &tenth,
                       &end) == 4 &&
           size_t(end) == line.size() && w == written && f == failed && whole >= 0 && tenth >= 0;
}

// Empty text is refused, which is what makes a version such as "1..2" fail in its middle part.
bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Gradients across each other with grain; with `alpha` a fourth channel
// falling from opaque at the left to clear at the right.
std::vector<uint8_t> picture(int w, int h, int variant, bool alpha = false) {
    // Rows from the top, 3 bytes a pixel or 4 with alpha; the channel count given to
    // writeImageFile has to agree with that.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by the size less one lets the last column and row reach exactly 255, so
            // both sizes must be at least 2. At w = 180, x = 90 gives 22950 / 179 = 128 and x =
            // 179 gives 255.
            const int u = x * 255 / (w - 1), v = y * 255 / (h - 1);
            // The remainder is 0 to 8, so the grain runs from -4 to 4. Added to a gradient it can
            // leave the byte range (0 - 4 at the first pixel), hence the clamps below; a bare cast
            // would turn -4 into 252.
            const int grain = ((x * 7 + y * 13 + variant * 5) % 9) - 4;
            pixels.push_back(uint8_t(std::clamp((variant ? 255 - v : u) + grain, 0, 255)));
            pixels.push_back(uint8_t(std::clamp((variant ? u : v) + grain, 0, 255)));
            // Blue wraps instead of clamping: in row 0 of variant 0 it is 255 at x = 85 and 2 at x
            // = 86. These jumps are the sharp edges on which lossy types are far off.
            pixels.push_back(uint8_t((x * 3 + y * 2 + variant * 60) % 256));
            if (alpha) pixels.push_back(uint8_t(255 - u));
        }
    return pixels;
}

// The result of compare(). Colour and alpha are kept apart because lossy types may change the
// first a little, while the second must agree exactly.
struct Comparison {
    int largest = 0;  ///< per colour channel
    double mean = 0;
    int alphaOff = 0;  ///< pixels whose alpha differs
};

// `a` against `b` (same size), colour and alpha; colour is left out where
// `skipClear` and b's alpha is 0.
Comparison compare(const RgbaPicture& a, const RgbaPicture& b, bool skipClear = false) {
    Comparison c;
    long long total = 0;
    // Stops at the shorter picture and reports no difference in size, so width and height have to
    // be checked by the caller.
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const Rgba p = a.pixels[i], q = b.pixels[i];
        // Counted before the skip below, so a clear pixel's alpha is still compared when its
        // colour is not.
        c.alphaOff += p.a != q.a;
        if (skipClear && q.a == 0) continue;
        for (int d : {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) {
            c.largest = std::max(c.largest, d);
            total += d;
        }
    }
    // The divisor takes in every pixel of `a`, skipped ones too. For 180 x 120 it is 64800 channel
    // values, so a mean of 4.0 allows a total of 259200.
    c.mean = a.pixels.empty() ? 0 : double(total) / double(a.pixels.size() * 3);
    return c;
}

// Gives each test its own folder with a base that has alpha and a smaller, opaque blend, so the
// output's size and alpha can be traced to the base.
class RenderOutput : public ::testing::Test {
protected:
    // Must stay the first member: the paths below, and those of derived fixtures, are initialised
    // from it in order of declaration.
    TempFolder folder;
    std::string base = folder.path("base.png"), blend = folder.path("blend.png");
    // Every comparison of two runs relies on both using these same values, so render(), batch()
    // and single() all start from this list.
    const std::vector<std::string> blendOptions = {"--mode", "SoftLight", "--mix", "0.8", "--contrast", "1.2"};

    void SetUp() override {
        ASSERT_TRUE(writeImageFile(base, picture(180, 120, 0, true), 180, 120, 4));
        ASSERT_TRUE(writeImageFile(blend, picture(150, 100, 1), 150, 100, 3));
    }

    // One render of base and blend with `extra` options into `out`.
    ToolRun render(const std::string& out, const std::vector<std::string>& extra = {}) {
        // Options go first and the three file names last, in the order BASE BLEND OUT. The tool
        // runs in the fixture's folder, where relative names are looked up.
        std::vector<std::string> args = blendOptions;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {base, blend, out});
        return runTool(args, folder.root);
    }
};

// --- Output types ---------------------------------------------------------------

TEST_F(RenderOutput, EveryTypeHoldsThePictureThePngHolds) {
    // The reference is a PNG written with no output options; each type below is decoded and held
    // against its pixels, not its bytes.
    const std::string reference = folder.path("reference.png");
    ToolRun run = render(reference);
    ASSERT_EQ(run.status, 0) << describe(run);
    const RgbaPicture expected = readPictureFileWithAlpha(reference);
    ASSERT_EQ(expected.width, 180);

    struct Case {
        const char* name;
        std::vector<std::string> options;
        FREE_IMAGE_FORMAT format;
        int largest;  ///< 0: exact
        double mean;  ///< the mean difference per channel at most
    };
    // A largest difference of 255 allows anything, so for the lossy rows only the mean decides.
    // OUT.TIFF also shows that the ending is taken in any case.
    const Case cases[] = {
        {"smallest.png", {"--compression", "9"}, FIF_PNG, 0, 0},
        {"stored.png", {"--compression", "0"}, FIF_PNG, 0, 0},
        {"out.tif", {}, FIF_TIFF, 0, 0},
        {"OUT.TIFF", {}, FIF_TIFF, 0, 0},
        {"out.webp", {"--lossless"}, FIF_WEBP, 0, 0},
        // Lossy: single pixels at the picture's sharp edges may be far off
        // (JPEG halves the colour resolution), so the mean is what counts.
        {"lossy.webp", {"--quality", "90"}, FIF_WEBP, 255, 4.0},
        {"out.jpg", {}, FIF_JPEG, 255, 4.0},
        {"best.jpeg", {"--quality", "100"}, FIF_JPEG, 255, 2.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder.path(c.name);
        run = render(out, c.options);
        ASSERT_EQ(run.status, 0) << describe(run);
        EXPECT_EQ(run.out + run.err, "");
        // FreeImage looks at the file's first bytes here, so a PNG merely named out.tif would be
        // caught.
        EXPECT_EQ(FreeImage_GetFileType(out.c_str()), c.format);
        const RgbaPicture got = readPictureFileWithAlpha(out);
        ASSERT_EQ(got.width, expected.width);
        ASSERT_EQ(got.height, expected.height);
        const Comparison d = compare(got, expected);
        EXPECT_LE(d.largest, c.largest);
        EXPECT_LE(d.mean, c.mean);
        EXPECT_EQ(d.alphaOff, 0) << "without --keep-alpha every output is opaque";
    }
    // What the viewer's window shows has no alpha: the reference is opaque.
    EXPECT_EQ(std::count_if(expected.pixels.begin(), expected.pixels.end(), [](Rgba p) { return p.a != 255; }), 0);
}

// Two things are held apart: the alpha must equal the base's, and the colour must equal that of a
// render without --keep-alpha.
TEST_F(RenderOutput, KeepAlphaWritesTheShadersAlphaBesideTheSameColour) {
    const std::string reference = folder.path("reference.png");
    ASSERT_EQ(render(reference).status, 0);
    const RgbaPicture opaque = readPictureFileWithAlpha(reference);
    // The shader's alpha is the base's.
    const RgbaPicture source = readPictureFileWithAlpha(base);
    for (const char* name : {"alpha.png", "alpha.tif", "alpha.webp"}) {
        SCOPED_TRACE(name);
        const std::string out = folder.path(name);
        std::vector<std::string> options = {"--keep-alpha"};
        // WebP needs it because the colours are compared exactly below. The other two types are
        // lossless as they are.
        if (std::string(name).find("webp") != std::string::npos) options.push_back("--lossless");
        ToolRun run = render(out, options);
        ASSERT_EQ(run.status, 0) << describe(run);
        const RgbaPicture got = readPictureFileWithAlpha(out);
        ASSERT_EQ(got.width, source.width);
        int alphaOff = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) alphaOff += got.pixels[i].a != source.pixels[i].a;
        EXPECT_EQ(alphaOff, 0) << "pixels whose alpha is not the shader's";
        const Comparison d = compare(got, opaque);
        // Both copies are given the base's alpha. compare() decides what to skip by the second
        // picture's alpha, and the opaque reference's own 255 would never mark a pixel as clear.
        RgbaPicture colourOnly = got;
        for (size_t i = 0; i < colourOnly.pixels.size(); ++i) colourOnly.pixels[i].a = source.pixels[i].a;
        RgbaPicture opaqueWithAlpha = opaque;
        for (size_t i = 0; i < opaqueWithAlpha.pixels.size(); ++i) opaqueWithAlpha.pixels[i].a = source.pixels[i].a;
        // WebP keeps no colour under a fully clear pixel: those are skipped.
        EXPECT_EQ(compare(colourOnly, opaqueWithAlpha, true).largest, 0) << "the colour changed with --keep-alpha";
        // Guards against a --keep-alpha that does nothing: the base's alpha falls below 255 from
        // the second column on, so the output has to differ from the opaque one.
        EXPECT_GT(d.alphaOff, 0);
    }
}

TEST_F(RenderOutput, VersionPrintsTheNumberAndSucceeds) {
    ToolRun run = runTool({"--version"}, folder.root);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // "quorvane-render MAJOR.MINOR.PATCH", one line.
    const std::string prefix = "quorvane-render ";
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the prefix. It also ensures that the text is not empty for back() below.
    ASSERT_EQ(run.out.rfind(prefix, 0), 0u) << run.out;
    ASSERT_EQ(run.out.back(), '\n') << run.out;
    const std::string number = run.out.substr(prefix.size(), run.out.size() - prefix.size() - 1);
    std::vector<std::string> parts;
    // Splits at the dots. Going on while `at` equals the size yields an empty last part for
    // "1.2.", which allDigits refuses. For "1.2.3" the parts start at 0, 2 and 4; then dot is 5,
    // at becomes 6 and the loop ends.
    for (size_t at = 0, dot; at <= number.size(); at = dot + 1) {
        dot = std::min(number.find('.', at), number.size());
        parts.push_back(number.substr(at, dot - at));
    }
    EXPECT_EQ(parts.size(), 3u) << run.out;
    for (const std::string& p : parts) EXPECT_TRUE(allDigits(p)) << run.out;
}

// Status 2 marks a wrong command line, against 1 for a run that failed. Each case must give one
// line that names the offending option or value.
TEST_F(RenderOutput, WrongOutputSettingsAreUsageErrorsThatWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  ///< BASE, BLEND, DIR stand for files of the fixture
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"unknown ending", {"BASE", "BLEND", "out.bmp"}, {"out.bmp", ".png", ".jpg", ".jpeg", ".webp", ".tif", ".tiff"}},
        {"no ending", {"BASE", "BLEND", "out"}, {".png"}},
        {"quality 0", {"--quality", "0", "BASE", "BLEND", "o.jpg"}, {"--quality", "0"}},
        {"quality 101", {"--quality", "101", "BASE", "BLEND", "o.jpg"}, {"--quality", "101"}},
        {"quality 9.5", {"--quality", "9.5", "BASE", "BLEND", "o.jpg"}, {"--quality", "9.5"}},
        {"quality for a PNG", {"--quality", "80", "BASE", "BLEND", "o.png"}, {"--quality", "PNG"}},
        {"compression 10", {"--compression", "10", "BASE", "BLEND", "o.png"}, {"--compression", "10"}},
        {"compression for a JPEG", {"--compression", "5", "BASE", "BLEND", "o.jpg"}, {"--compression", "JPEG"}},
        {"lossless for a JPEG", {"--lossless", "BASE", "BLEND", "o.jpg"}, {"--lossless", "JPEG"}},
        {"lossless with a quality", {"--lossless", "--quality", "50", "BASE", "BLEND", "o.webp"}, {"--lossless"}},
        {"alpha in a JPEG", {"--keep-alpha", "BASE", "BLEND", "o.jpeg"}, {"--keep-alpha", "JPEG"}},
        {"format for one output", {"--format", "jpg", "BASE", "BLEND", "o.png"}, {"--format"}},
        {"unknown format", {"--format", "gif", "--blend", "BLEND", "--out-dir", "DIR", "BASE"}, {"gif"}},
        {"alpha in a JPEG batch", {"--format", "jpg", "--keep-alpha", "--blend", "BLEND", "--out-dir", "DIR", "BASE"},
         {"--keep-alpha"}},
        {"out-dir without blend", {"--out-dir", "DIR", "BASE"}, {"--blend"}},
        {"blend without out-dir", {"--blend", "BLEND", "BASE"}, {"--out-dir"}},
        {"out-dir without bases", {"--blend", "BLEND", "--out-dir", "DIR"}, {"BASE"}},
    };
    // A separate, empty working folder: the relative outputs of the cases would land here, and the
    // fixture's own pictures do not get in the way of the emptiness check.
    const std::string work = folder.path("work");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        // Only whole arguments are replaced. DIR becomes a folder that does not exist yet, so a
        // run that makes it before refusing the command line leaves a trace.
        for (const std::string& a : c.args)
            args.push_back(a == "BASE" ? base : a == "BLEND" ? blend : a == "DIR" ? work + "/out" : a);
        ToolRun run = runTool(args, work);
        EXPECT_EQ(run.status, 2) << describe(run);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("quorvane-render: ", 0), 0u) << lines[0];
        for (const std::string& word : c.mentions) EXPECT_NE(lines[0].find(word), std::string::npos) << lines[0];
        // `work` is shared by all cases, so something left by one case would also fail those after
        // it.
        EXPECT_TRUE(folderEntries(work).empty()) << "left behind: " << *folderEntries(work).begin();
    }
}

// --- Batches ------------------------------------------------------------------

class RenderBatch : public RenderOutput {
protected:
    // Holds the batch's bases apart from the fixture's blend and from the outputs.
    std::string in = folder.path("in");

    // gtest calls only the most derived SetUp, so the inherited one, which writes the blend, has
    // to be called here.
    void SetUp() override {
        RenderOutput::SetUp();
        ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
    }

    void writeBase(const std::string& name, int w, int h, int variant) {
        ASSERT_TRUE(writeImageFile(in + "/" + name, picture(w, h, variant), w, h, 3)) << name;
    }

    // The bases come last, after every option. `terminal` is handed on to runTool and decides
    // whether the progress line is expected.
    ToolRun batch(const std::vector<std::string>& extra, const std::vector<std::string>& bases, bool terminal = false) {
        std::vector<std::string> args = blendOptions;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--blend", blend});
        args.insert(args.end(), bases.begin(), bases.end());
        return runTool(args, folder.root, {}, terminal);
    }

    // What a single run makes of `name` below in/, as a PNG.
    RgbaPicture single(const std::string& name) {
        // The whole name is kept, ending included, so p3.tif gives single-p3.tif.png and bases
        // that differ only in their ending do not share an output.
        const std::string out = folder.path("single-" + name + ".png");
        std::vector<std::string> args = blendOptions;
        args.insert(args.end(), {in + "/" + name, blend, out});
        ToolRun run = runTool(args, folder.root);
        // EXPECT and not ASSERT, since gtest's ASSERT macros can only be used in functions that
        // return void.
        EXPECT_EQ(run.status, 0) << describe(run);
        return readPictureFileWithAlpha(out);
    }
};

// A picture wider than the renderer takes is refused with the same words,
// the same side limit quoted, alone as in a batch (the single run decodes
// before it has a context, a batch's bases after).
TEST_F(RenderBatch, APictureOverTheSideLimitIsRefusedInTheSameWordsAloneAndInABatch) {
    writeBase("p1.png", 16, 9, 0);
    // A PNG whose header claims 70000 x 1 pixels, its checksum made to fit.
    std::string wide = readFile(in + "/p1.png").substr(0, 33);
    wide.replace(16, 8, std::string("\x00\x01\x11\x70\x00\x00\x00\x01", 8));
    std::string headerCrc;
    putBigEndian(headerCrc, crc32Of(wide.substr(12, 17)), 4);
    wide.replace(29, 4, headerCrc);
    ASSERT_TRUE(writeFile(in + "/wide.png", wide));
    auto reason = [](const ToolRun& run) {
        const std::string named = "wide.png: ";
        const size_t at = run.err.find(named);
        return at == std::string::npos ? std::string() : run.err.substr(at + named.size(), run.err.find('\n', at) - at - named.size());
    };
    std::vector<std::string> args = blendOptions;
    args.insert(args.end(), {in + "/wide.png", blend, folder.path("single.png")});
    const ToolRun alone = runTool(args, folder.root);
    const ToolRun inBatch = batch({"--out-dir", "out"}, {"in/wide.png"});
    EXPECT_EQ(alone.status, 1) << describe(alone);
    EXPECT_NE(reason(alone).find("too large: 70000 x 1 pixels, a side over 65535 (the most that is decoded)"), std::string::npos) << alone.err;
    EXPECT_EQ(reason(alone), reason(inBatch)) << alone.err << inBatch.err;
}

// Mixes three good bases with five that must fail, each for a different reason, and puts good ones
// after bad ones to show that a failure does not end the batch.
TEST_F(RenderBatch, WritesEveryGoodPictureAndReportsEachFailureOnItsOwnLine) {
    // The good pictures differ in size, so an output written under another base's name shows in
    // its width and height.
    writeBase("p1.png", 160, 90, 0);
    writeBase("p2.png", 90, 160, 1);
    writeBase("p3.tif", 200, 100, 0);
    writeBase("p1.jpg", 50, 50, 1);  // a second picture named p1
    ASSERT_TRUE(writeFile(in + "/notes.png", "these are notes, not a picture\n"));
    ASSERT_EQ(mkdir((in + "/folder.png").c_str(), 0755), 0);
    // A PNG whose header claims 60000 x 60000 pixels: refused unread.
    const std::string png = readFile(in + "/p1.png");
    // The first 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data
    // 13, checksum 4. No pixel data follows.
    std::string huge = png.substr(0, 33);
    // Width is at byte 16 and height at byte 20, both big-endian; 0x0000ea60 is 60000. The
    // explicit length 4 is needed because the text begins with zero bytes.
    for (int at : {16, 20}) huge.replace(size_t(at), 4, std::string("\x00\x00\xea\x60", 4));
    std::string headerCrc;  // the header's checksum made to fit, so that only its size is wrong
    // A PNG checksum covers the chunk's type and data, here the 17 bytes from 12 to 28, and is
    // stored at 29. It has to be computed after the new size is in place.
    putBigEndian(headerCrc, crc32Of(huge.substr(12, 17)), 4);
    huge.replace(29, 4, headerCrc);
    ASSERT_TRUE(writeFile(in + "/huge.png", huge));

    // Relative names, as a shell glob gives them; the folder is made.
    const std::vector<std::string> bases = {"in/p1.png",     "in/notes.png", "in/p2.png",   "in/missing.png",
                                            "in/folder.png", "in/huge.png",  "in/p3.tif",   "in/p1.jpg"};
    ToolRun run = batch({"--out-dir", "out/new"}, bases);
    // One failed base is enough for status 1, even though three pictures are written.
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find_first_of("\r\033"), std::string::npos) << "progress shown on a file: " << run.err;

    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 6u) << run.err;
    // Each failing base with words its line must hold. p1.jpg is a good picture, but its output
    // would be p1.png, which in/p1.png has already taken, so its line names that output.
    const std::map<std::string, std::string> failures = {
        {"in/notes.png", "not a picture"}, {"in/missing.png", "No such file"}, {"in/folder.png", "folder"},
        {"in/huge.png", "too large"},      {"in/p1.jpg", "out/new/p1.png"}};
    // Five failure lines and five distinct names together mean that each base is reported exactly
    // once. The order of the lines is left open.
    std::set<std::string> reported;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // "quorvane-render: NAME: why"
        const std::string prefix = "quorvane-render: ";
        ASSERT_EQ(lines[i].rfind(prefix, 0), 0u);
        // The search starts behind the prefix, which holds a ": " of its own.
        const size_t colon = lines[i].find(": ", prefix.size());
        ASSERT_NE(colon, std::string::npos);
        const std::string name = lines[i].substr(prefix.size(), colon - prefix.size());
        ASSERT_EQ(failures.count(name), 1u) << name;
        // Searched from the colon on, so the name cannot supply the match: in/folder.png contains
        // "folder" itself.
        EXPECT_NE(lines[i].find(failures.at(name), colon), std::string::npos);
        reported.insert(name);
    }
    EXPECT_EQ(reported.size(), failures.size());
    EXPECT_TRUE(isSummary(lines.back(), 3, 5)) << lines.back();

    // The outputs are named after their bases, and each is exactly what a
    // single run writes; nothing else is in the folder.
    const std::string out = folder.path("out/new");
    EXPECT_EQ(folderEntries(out), (std::vector<std::string>{"p1.png", "p2.png", "p3.png"}));
    for (const char* name : {"p1", "p2", "p3"}) {
        SCOPED_TRACE(name);
        // p3 is the one base that is a TIFF; its third-letter-free name is told by the digit at
        // index 1.
        const RgbaPicture expected = single(std::string(name) + (name[1] == '3' ? ".tif" : ".png"));
        const RgbaPicture got = readPictureFileWithAlpha(out + "/" + name + ".png");
        ASSERT_EQ(got.width, expected.width);
        ASSERT_EQ(got.height, expected.height);
        EXPECT_EQ(compare(got, expected).largest, 0);
    }
}

TEST_F(RenderBatch, ReplacesExistingOutputsAndSucceedsWhenAllAreWritten) {
    writeBase("a.png", 120, 80, 0);
    writeBase("b.png", 80, 120, 1);
    const std::string out = folder.path("out");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    ASSERT_TRUE(writeFile(out + "/a.jpg", "an earlier a.jpg"));
    ASSERT_TRUE(writeFile(out + "/keep.txt", "not ours"));
    // Taken before the run, while the earlier file is still there, to be compared with the inode
    // afterwards.
    const ino_t before = inodeOf(out + "/a.jpg");
    ToolRun run = batch({"--format", "jpg", "--quality", "95", "--out-dir", out}, {in + "/a.png", in + "/b.png"});
    EXPECT_EQ(run.status, 0) << describe(run);
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(isSummary(lines[0], 2, 0)) << lines[0];
    EXPECT_EQ(folderEntries(out), (std::vector<std::string>{"a.jpg", "b.jpg", "keep.txt"}));
    // The listing above has shown that a.jpg exists, so a different inode here means a new file
    // took the name.
    EXPECT_NE(inodeOf(out + "/a.jpg"), before) << "replaced in place, not by a new file";
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const std::string file = out + "/" + name + ".jpg";
        EXPECT_EQ(FreeImage_GetFileType(file.c_str()), FIF_JPEG);
        // The JPEG is held against a PNG of the same blend, so the mean measures only what the
        // JPEG coding lost.
        const Comparison d = compare(readPictureFileWithAlpha(file), single(std::string(name) + ".png"));
        EXPECT_LE(d.mean, 3.5) << "mean difference per channel, at quality 95";
    }
}

// The tool must compare each output with every picture of the run, the blend included, and refuse
// just the base concerned.
TEST_F(RenderBatch, NeverReplacesAPictureItReads) {
    writeBase("a.png", 60, 40, 0);
    writeBase("b.jpg", 60, 40, 1);
    ASSERT_TRUE(writeImageFile(in + "/blend.tif", picture(30, 30, 1), 30, 30, 3));
    const std::string a = readFile(in + "/a.png"), b = readFile(in + "/blend.tif");
    // Into the pictures' own folder as TIFF: a.tif and b.tif are new files,
    // but a base named blend.png (not even there) would write blend.tif,
    // the blend itself.
    std::vector<std::string> args = blendOptions;
    args.insert(args.end(), {"--blend", in + "/blend.tif", "--out-dir", in, "--format", "tif", in + "/a.png",
                             in + "/b.jpg", in + "/blend.png"});
    ToolRun run = runTool(args, folder.root);
    EXPECT_EQ(run.status, 1) << describe(run);
    const std::vector<std::string> lines = linesOf(run.err);
    // One refusal and the summary. The missing in/blend.png is refused for its output, not as a
    // missing file, and the two other bases are still written.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_NE(lines[0].find("in/blend.png: its output"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("would replace one of the pictures being read"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("2 written, 1 failed"), std::string::npos) << lines[1];
    EXPECT_EQ(readFile(in + "/blend.tif"), b);
    // And a base whose output is itself.
    args = blendOptions;
    // Without --format the outputs are PNGs, so a.png written into its own folder would land on
    // itself.
    args.insert(args.end(), {"--blend", blend, "--out-dir", in, in + "/a.png"});
    run = runTool(args, folder.root);
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_NE(run.err.find("would replace one of the pictures being read"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(in + "/a.png"), a);
}

TEST_F(RenderBatch, ShowsItsProgressOnATerminalAndOnlyThere) {
    std::vector<std::string> bases;
    for (int i = 0; i < 4; ++i) {
        writeBase("p" + std::to_string(i) + ".png", 100, 60, i % 2);
        bases.push_back(in + "/p" + std::to_string(i) + ".png");
    }
    ToolRun run = batch({"--out-dir", folder.path("out")}, bases, /*terminal*/ true);
    EXPECT_EQ(run.status, 0) << describe(run);
    // Each update rewrites the line in place: carriage return, count of
    // total, the name being drawn, and once a picture is done the time left.
    EXPECT_NE(run.err.find("\r[0/4] "), std::string::npos) << run.err;
    bool timeLeftShown = false;
    // Walks the captured text from one carriage return to the next; each stretch between two of
    // them is one update of the line.
    for (size_t at = run.err.find('\r'); at != std::string::npos; at = run.err.find('\r', at + 1)) {
        // "[k/4] NAME, M:SS left" followed by the clearing of the line's rest.
        const std::string update = run.err.substr(at + 1, run.err.find('\r', at + 1) - at - 1);
        int done = -1, minutes = -1, seconds = -1, end = 0;
        // The last comma is taken, since a file name could hold one too.
        const size_t comma = update.rfind(", ");
        if (comma == std::string::npos || std::sscanf(update.c_str(), "[%d/4] ", &done) != 1) continue;
        // For ", 0:03 left" and the clearing code both numbers are read and %n must land on the
        // update's end. `done` is 1 to 3: with 0 there is nothing to estimate from, and with 4
        // nothing is left.
        if (std::sscanf(update.c_str() + comma, ", %d:%2d left\033[K%n", &minutes, &seconds, &end) == 2 &&
            end == int(update.size() - comma) && done >= 1 && done <= 3 &&
            update.find(".png", 0) < comma)
            timeLeftShown = true;
    }
    EXPECT_TRUE(timeLeftShown) << run.err;
    // The line is cleared before the summary, which stays (the terminal
    // ends lines with CR LF).
    const std::string clear = "\r\033[K";
    // An update ends in the clearing code too, but with text before it, so only a clear at the
    // start of the line matches. What follows the last one must be the summary alone.
    const size_t last = run.err.rfind(clear);
    ASSERT_NE(last, std::string::npos) << run.err;
    std::string summary = run.err.substr(last + clear.size());
    while (!summary.empty() && (summary.back() == '\n' || summary.back() == '\r')) summary.pop_back();
    EXPECT_TRUE(isSummary(summary, 4, 0)) << summary;
    EXPECT_EQ(folderEntries(folder.path("out")).size(), 4u);
}

TEST_F(RenderBatch, MakesAGalleryOfEachBaseAsASingleRunDoes) {
    writeBase("a.png", 100, 50, 0);
    writeBase("b.png", 60, 90, 1);
    ToolRun run = batch({"--gallery", "--cell-width", "40", "--out-dir", folder.path("out")},
                        {in + "/a.png", in + "/b.png"});
    ASSERT_EQ(run.status, 0) << describe(run);
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        // This local name hides the fixture's single(), which could not be used here because it
        // passes no gallery options.
        const std::string single = folder.path(std::string("single-") + name + ".png");
        std::vector<std::string> args = blendOptions;
        args.insert(args.end(), {"--gallery", "--cell-width", "40", in + "/" + name + ".png", blend, single});
        ASSERT_EQ(runTool(args, folder.root).status, 0);
        const RgbaPicture expected = readPictureFileWithAlpha(single);
        const RgbaPicture got = readPictureFileWithAlpha(folder.path(std::string("out/") + name + ".png"));
        // Five columns of 40 pixels. The height depends on the base's shape and is therefore taken
        // from the single run.
        EXPECT_EQ(got.width, 200);
        ASSERT_EQ(got.height, expected.height);
        EXPECT_EQ(compare(got, expected).largest, 0);
    }
}

// Tried with the file itself as the folder and with a folder below it. The only line must name the
// folder: no line for a base and no summary.
TEST_F(RenderBatch, AnOutputFolderThatIsAFileStopsTheRunBeforeAnyPicture) {
    writeBase("a.png", 40, 30, 0);
    ASSERT_TRUE(writeFile(folder.path("out"), "a file"));
    for (const char* dir : {"out", "out/sub"}) {
        SCOPED_TRACE(dir);
        ToolRun run = batch({"--out-dir", folder.path(dir)}, {in + "/a.png"});
        EXPECT_EQ(run.status, 1) << describe(run);
        const std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(folder.path(dir)), std::string::npos) << lines[0];
        // The file in the way must keep its contents, neither removed nor replaced by a folder.
        EXPECT_EQ(readFile(folder.path("out")), "a file");
    }
}

}  // namespace
