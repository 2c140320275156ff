// Our own eighth-size JPEG decode against djpeg -scale 1/8: grey and 4:4:4
// pictures byte for byte, 4:2:0 within 2 levels, 4:2:2 and 4:4:0 nearer to
// a true shrink of the whole picture than djpeg's; the same pixels however many threads read the scan, however small
// the pieces it is cut into, with restart markers or without; and every
// file it must leave to libjpeg refused, damaged ones without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "childProcess.h"
#include "magickReference.h"
#include "ofJpegEighth.h"
#include "tempFolder.h"

namespace {

// A photo-like w x h picture as a binary PPM (or PGM): fine detail and
// noise in its brightness, so that the codes are of every length, under
// colours that change as smoothly as a photo's do.
std::string netpbm(int w, int h, bool grey) {
    std::string out = std::string(grey ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    unsigned noise = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int texture = int((noise >> 16) % 21) + ((x * 7919 + y * 104729) >> 3) % 23 - 21;
            const int r = 40 + texture + std::min(x, 600) / 4, g = 40 + texture + std::min(y, 600) / 4;
            const int b = 100 + texture + int(30 * std::sin(x / 40.0) * std::cos(y / 50.0));
            if (grey) {
                out += char(std::clamp(128 + texture * 3 + (x + y) % 64, 0, 255));
            } else {
                for (int v : {r, g, b}) out += char(std::clamp(v, 0, 255));
            }
        }
    return out;
}

// cjpeg's file of `source` with `options`.
std::string cjpeg(const TempFolder& folder, const std::string& source, const std::vector<std::string>& options) {
    const std::string in = folder.path("source.pnm"), out = folder.path("out.jpg");
    EXPECT_TRUE(writeFile(in, source));
    std::vector<std::string> argv = {"cjpeg"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-outfile", out, in});
    SpawnOptions quiet;
    quiet.quiet = true;
    EXPECT_EQ(runCaptured(argv, quiet).status, 0) << "cjpeg failed";
    return readFile(out);
}

RgbaPixels djpegEighth(const TempFolder& folder, const std::string& jpeg) {
    const std::string path = folder.path("reference.jpg");
    EXPECT_TRUE(writeFile(path, jpeg));
    return toolDecode({"djpeg", "-scale", "1/8", path});
}

struct eighth {
    bool ok = false;
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> rows;  // stride a byte longer than the row, to catch writes past it
    std::vector<unsigned char> profile;
};

eighth decoded(const std::string& jpeg, int width, int height, int channels, int threads = 1, uint64_t pieceBits = 0,
               bool blueFirst = false) {
    eighth out;
    out.width = width;
    out.height = height;
    out.channels = channels;
    const size_t stride = size_t(width) * size_t(channels) + 1;
    out.rows.assign(stride * size_t(height) + 1, 0xAB);
    ofRowTarget target;
    target.top = out.rows.data();
    target.stride = stride;
    target.width = width;
    target.height = height;
    target.channels = channels;
    target.blueFirst = blueFirst;
    out.ok = ofDecodeJpegEighthInPieces(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), target,
                                        threads, pieceBits, &out.profile);
    return out;
}

int side(int n) { return (n + 7) / 8; }

RgbaPixels asRgba(const eighth& e) {
    RgbaPixels out;
    out.width = e.width;
    out.height = e.height;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const size_t stride = size_t(e.width) * size_t(e.channels) + 1;
            const unsigned char* p = &e.rows[size_t(y) * stride + size_t(x) * size_t(e.channels)];
            const bool grey = e.channels == 1;
            out.rgba.insert(out.rgba.end(), {p[0], p[grey ? 0 : 1], p[grey ? 0 : 2], 255});
        }
    return out;
}

// The mean and largest difference in any colour channel.
struct difference {
    double mean = 0;
    int largest = 0;
};

difference compare(const RgbaPixels& a, const RgbaPixels& b) {
    difference d;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return {1e9, 999};
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        const int delta = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        sum += delta;
        ++n;
        if (delta > d.largest) d.largest = delta;
    }
    d.mean = n ? sum / double(n) : 0;
    return d;
}

// A byte-exact copy of what the decode wrote, the padding byte after each
// row included: it must be left as it was.
bool paddingUntouched(const eighth& e) {
    const size_t stride = size_t(e.width) * size_t(e.channels) + 1;
    for (int y = 0; y < e.height; ++y)
        if (e.rows[stride * size_t(y) + stride - 1] != 0xAB) return false;
    return e.rows.back() == 0xAB;
}

TEST(JpegEighth, GreyPicturesOfEverySizeEqualDjpegByteForByte) {
    struct greyCase {
        int w, h;
        std::vector<std::string> options;
    };
    const greyCase cases[] = {
        {1, 1, {}},           {17, 9, {}}, {1000, 3, {}}, {3, 1000, {"-optimize"}}, {301, 203, {"-quality", "95"}},
        {64, 64, {"-quality", "20"}}, {123, 77, {"-sample", "2x2"}},  // one component's scan ignores its sampling
        {200, 150, {"-quality", "3"}},  // tables of 16-bit steps, in an extended sequential frame
    };
    TempFolder folder;
    for (const greyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        std::vector<std::string> options = {"-grayscale"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const std::string jpeg = cjpeg(folder, netpbm(c.w, c.h, true), options);
        const eighth ours = decoded(jpeg, side(c.w), side(c.h), 1);
        ASSERT_TRUE(ours.ok);
        EXPECT_TRUE(paddingUntouched(ours));
        const difference d = compare(asRgba(ours), djpegEighth(folder, jpeg));
        EXPECT_EQ(d.largest, 0) << "mean " << d.mean;
    }
}

// Colours with sharp edges every few pixels, as a chart or a screenshot
// has: chroma that changes within a block.
std::string sharpColours(int w, int h) {
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            out += char(x * 255 / w);
            out += char(y * 255 / h);
            out += char(((x / 7) ^ (y / 5)) % 256);
        }
    return out;
}

// Each pixel of an eighth as the mean of its 8 x 8 pixels of the whole
// picture (fewer at the edges): what a shrink of it to an eighth gives.
RgbaPixels boxEighth(const RgbaPixels& whole) {
    RgbaPixels out;
    out.width = side(whole.width);
    out.height = side(whole.height);
    for (int by = 0; by < out.height; ++by)
        for (int bx = 0; bx < out.width; ++bx) {
            int sums[3] = {0, 0, 0}, n = 0;
            for (int y = by * 8; y < std::min(whole.height, by * 8 + 8); ++y)
                for (int x = bx * 8; x < std::min(whole.width, bx * 8 + 8); ++x, ++n)
                    for (int c = 0; c < 3; ++c) sums[c] += whole.at(x, y)[c];
            for (int c = 0; c < 3; ++c) out.rgba.push_back(uint8_t((sums[c] + n / 2) / n));
            out.rgba.push_back(255);
        }
    return out;
}

// libjpeg at an eighth makes a 4:2:0 chroma block's four quarters by a 2 x 2
// inverse transform, as ours does from the block's coefficients of odd
// frequency; a 4:2:2 or 4:4:0 block it repeats, where ours makes its two
// halves the same way. 4:4:4 is the same either way. Ours must be no
// further from a true shrink of the whole picture than libjpeg's.
TEST(JpegEighth, ColourPicturesComeAsDjpegsOrNearerToTheWholePicture) {
    struct colourCase {
        const char* what;
        const char* sampling;
        int w, h;
        double mean;  // against djpeg -scale 1/8
        int largest;
        bool sharp = false;
        const char* quality = "90";
    };
    const colourCase cases[] = {
        {"4:2:0", "2x2,1x1,1x1", 301, 203, 0.1, 2},
        {"4:2:0, odd size", "2x2,1x1,1x1", 17, 9, 0.1, 2},
        {"4:2:0, a strip", "2x2,1x1,1x1", 1000, 3, 0.1, 2},
        {"4:2:0, sharp colours", "2x2,1x1,1x1", 301, 203, 0.2, 2, true},
        {"4:2:2", "2x1,1x1,1x1", 301, 203, 1.0, 5},
        {"4:2:2, sharp colours", "2x1,1x1,1x1", 301, 203, 2, 10, true},
        {"4:4:0", "1x2,1x1,1x1", 203, 301, 1.0, 5},
        {"4:4:4", "1x1,1x1,1x1", 301, 203, 0, 0, true},
        {"4:4:4, one pixel", "1x1,1x1,1x1", 1, 1, 0, 0},
        {"all 2x1", "2x1,2x1,2x1", 99, 45, 0, 0},
        {"4:4:4, 16-bit steps", "1x1,1x1,1x1", 200, 150, 0, 0, false, "3"},
    };
    TempFolder folder;
    for (const colourCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = c.sharp ? sharpColours(c.w, c.h) : netpbm(c.w, c.h, false);
        const std::string jpeg = cjpeg(folder, source, {"-quality", c.quality, "-sample", c.sampling});
        const eighth ours = decoded(jpeg, side(c.w), side(c.h), 3);
        ASSERT_TRUE(ours.ok);
        EXPECT_TRUE(paddingUntouched(ours));
        const RgbaPixels theirs = djpegEighth(folder, jpeg);
        const difference d = compare(asRgba(ours), theirs);
        EXPECT_LE(d.mean, c.mean);
        EXPECT_LE(d.largest, c.largest) << "mean " << d.mean;
        const RgbaPixels shrunk = boxEighth(toolDecode({"djpeg", folder.path("reference.jpg")}));
        const difference ourShrink = compare(asRgba(ours), shrunk), theirShrink = compare(theirs, shrunk);
        EXPECT_LE(ourShrink.mean, theirShrink.mean + 0.05) << "libjpeg's eighth is " << theirShrink.mean << " away";
    }
}

// The one pixel grid, whether in red-first RGB, blue-first, or with a
// filler byte of 255 after each pixel.
TEST(JpegEighth, EveryLayoutOfTheRowsHoldsTheSamePixels) {
    TempFolder folder;
    const std::string jpeg = cjpeg(folder, netpbm(200, 120, false), {"-sample", "2x2,1x1,1x1"});
    const eighth rgb = decoded(jpeg, 25, 15, 3), bgr = decoded(jpeg, 25, 15, 3, 1, 0, true);
    const eighth rgbx = decoded(jpeg, 25, 15, 4), bgrx = decoded(jpeg, 25, 15, 4, 1, 0, true);
    ASSERT_TRUE(rgb.ok && bgr.ok && rgbx.ok && bgrx.ok);
    int wrong = 0;
    for (int p = 0; p < 25 * 15; ++p) {
        const size_t y = size_t(p / 25), x = size_t(p % 25);
        const unsigned char* a = &rgb.rows[y * 76 + x * 3];
        const unsigned char* b = &bgr.rows[y * 76 + x * 3];
        const unsigned char* c = &rgbx.rows[y * 101 + x * 4];
        const unsigned char* d = &bgrx.rows[y * 101 + x * 4];
        wrong += a[0] != b[2] || a[1] != b[1] || a[2] != b[0] || a[0] != c[0] || a[1] != c[1] || a[2] != c[2] ||
                 c[3] != 255 || d[0] != a[2] || d[2] != a[0] || d[3] != 255;
    }
    EXPECT_EQ(wrong, 0);
}

// Many threads and tiny pieces make the pieces meet at thousands of places,
// some of them inside an MCU; the pixels must not change for any of them.
TEST(JpegEighth, ThreadsAndPiecesOfAnySizeGiveTheSamePixels) {
    struct pictureCase {
        const char* what;
        bool grey;
        std::vector<std::string> options;
    };
    const pictureCase pictures[] = {
        {"4:2:0", false, {"-quality", "90", "-sample", "2x2,1x1,1x1"}},
        {"4:2:2, optimised codes", false, {"-quality", "75", "-sample", "2x1,1x1,1x1", "-optimize"}},
        {"grey", true, {"-grayscale", "-quality", "98"}},
    };
    struct split {
        int threads;
        uint64_t pieceBits;
    };
    const split splits[] = {{2, 0}, {3, 0}, {8, 0}, {16, 0}, {1, 64}, {4, 97}, {8, 1000}, {3, 4099}, {16, 30000}};
    TempFolder folder;
    for (const pictureCase& c : pictures) {
        SCOPED_TRACE(c.what);
        const std::string jpeg = cjpeg(folder, netpbm(640, 480, c.grey), c.options);
        const int channels = c.grey ? 1 : 3;
        const eighth alone = decoded(jpeg, 80, 60, channels);
        ASSERT_TRUE(alone.ok);
        for (const split& s : splits) {
            SCOPED_TRACE(std::to_string(s.threads) + " threads, pieces of " + std::to_string(s.pieceBits) + " bits");
            const eighth shared = decoded(jpeg, 80, 60, channels, s.threads, s.pieceBits);
            EXPECT_TRUE(shared.ok);
            EXPECT_TRUE(shared.rows == alone.rows);
        }
    }
}

TEST(JpegEighth, RestartMarkersChangeNoPixel) {
    TempFolder folder;
    const std::string source = netpbm(333, 250, false);
    const std::vector<std::string> common = {"-quality", "90", "-sample", "2x2,1x1,1x1"};
    const std::string plain = cjpeg(folder, source, common);
    const eighth reference = decoded(plain, 42, 32, 3);
    ASSERT_TRUE(reference.ok);
    for (const char* interval : {"1", "3", "1B", "7B", "1000B"}) {
        SCOPED_TRACE(std::string("restart every ") + interval);
        std::vector<std::string> options = common;
        options.insert(options.end(), {"-restart", interval});
        const std::string restarted = cjpeg(folder, source, options);
        ASSERT_NE(restarted, plain);
        for (int threads : {1, 3, 8}) {
            const eighth ours = decoded(restarted, 42, 32, 3, threads);
            EXPECT_TRUE(ours.ok) << threads << " threads";
            EXPECT_TRUE(ours.rows == reference.rows) << threads << " threads";
        }
    }
}

// The first marker of `kind` at or after `from` in `jpeg`; npos when none.
size_t markerAt(const std::string& jpeg, unsigned char kind, size_t from = 2) {
    for (size_t i = from; i + 1 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == kind) return i;
    return std::string::npos;
}

// `jpeg` with an application segment of `marker` holding `payload` after its start of image.
std::string withSegment(const std::string& jpeg, unsigned char marker, const std::string& payload) {
    const size_t length = payload.size() + 2;
    return jpeg.substr(0, 2) + char(0xFF) + char(marker) + char(length >> 8) + char(length & 0xFF) + payload +
           jpeg.substr(2);
}

std::string profilePiece(int sequence, int count, const std::string& bytes) {
    return std::string("ICC_PROFILE") + '\0' + char(sequence) + char(count) + bytes;
}

TEST(JpegEighth, AColourProfileIsGatheredInItsSequenceOrder) {
    TempFolder folder;
    const std::string jpeg = cjpeg(folder, netpbm(40, 24, false), {});
    const std::string profilePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    const std::string profile = readFile(profilePath);
    ASSERT_FALSE(profile.empty());
    const std::string embedded = cjpeg(folder, netpbm(40, 24, false), {"-icc", profilePath});
    const std::string first = profile.substr(0, 100), second = profile.substr(100);
    // Two pieces; withSegment puts each before the ones already there.
    auto twoPieces = [&](int sequence1, int count1, const std::string& bytes1, int sequence2, int count2,
                         const std::string& bytes2) {
        return withSegment(withSegment(jpeg, 0xE2, profilePiece(sequence1, count1, bytes1)), 0xE2,
                           profilePiece(sequence2, count2, bytes2));
    };
    struct profileCase {
        const char* what;
        std::string file;
        std::string expected;
    };
    const profileCase cases[] = {
        {"written by cjpeg", embedded, profile},
        {"in two pieces, the second first", twoPieces(1, 2, first, 2, 2, second), profile},
        {"a piece missing", withSegment(jpeg, 0xE2, profilePiece(2, 2, second)), ""},
        {"a piece twice", twoPieces(1, 2, first, 1, 2, first), ""},
        {"counted differently", twoPieces(1, 2, first, 2, 3, second), ""},
        {"none", jpeg, ""},
    };
    for (const profileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const eighth ours = decoded(c.file, 5, 3, 3);
        ASSERT_TRUE(ours.ok);
        EXPECT_TRUE(std::string(ours.profile.begin(), ours.profile.end()) == c.expected);
    }
}

std::string patched(std::string jpeg, size_t at, const std::string& bytes) {
    if (at == std::string::npos || at + bytes.size() > jpeg.size()) return "";
    return jpeg.replace(at, bytes.size(), bytes);
}

// The entropy-coded data of `jpeg` (after its scan header, up to its end of
// image) replaced by `count` bytes of noise.
std::string withNoiseForData(const std::string& jpeg, size_t count) {
    const size_t scan = markerAt(jpeg, 0xDA);
    if (scan == std::string::npos) return "";
    const size_t data = scan + 2 + (size_t(uint8_t(jpeg[scan + 2])) << 8 | uint8_t(jpeg[scan + 3]));
    std::mt19937 random(5);
    std::string noise;
    for (size_t i = 0; i < count; ++i) noise += char(random());
    return jpeg.substr(0, data) + noise + "\xFF\xD9";
}

// `jpeg` with 32 bits of ones put into the middle of its entropy-coded
// data: whatever code they fall in, one of 16 ones follows, which the
// standard tables do not hold.
std::string withRunOfOnes(const std::string& jpeg) {
    const size_t scan = markerAt(jpeg, 0xDA);
    if (scan == std::string::npos) return "";
    const size_t data = scan + 2 + (size_t(uint8_t(jpeg[scan + 2])) << 8 | uint8_t(jpeg[scan + 3]));
    size_t middle = data + (jpeg.size() - data) / 2;
    while (uint8_t(jpeg[middle - 1]) == 0xFF) ++middle;
    return jpeg.substr(0, middle) + std::string("\xFF\0\xFF\0\xFF\0\xFF\0", 8) + jpeg.substr(middle);
}

TEST(JpegEighth, FilesItDoesNotTakeOrThatAreBrokenAreRefused) {
    TempFolder folder;
    const std::string source = netpbm(64, 48, false);
    const std::vector<std::string> sampled = {"-sample", "2x2,1x1,1x1"};
    const std::string plain = cjpeg(folder, source, sampled);
    const std::string restarted = cjpeg(folder, source, {"-sample", "2x2,1x1,1x1", "-restart", "1B"});
    ASSERT_TRUE(writeFile(folder.path("scans.txt"), "0;\n1;\n2;\n"));
    const size_t frame = markerAt(plain, 0xC0), table = markerAt(plain, 0xC4);
    const size_t secondRestart = markerAt(restarted, 0xD1);
    std::string cmyk;
    {
        const std::string in = folder.path("cmyk.ppm"), out = folder.path("cmyk.jpg");
        EXPECT_TRUE(writeFile(in, source));
        EXPECT_TRUE(magickConvert({in, "-colorspace", "cmyk", out}));
        cmyk = readFile(out);
    }
    struct refusal {
        const char* what;
        std::string file;
        int width = 8, height = 6, channels = 3;
    };
    const refusal cases[] = {
        {"progressive", cjpeg(folder, source, {"-progressive"})},
        {"arithmetic coding", cjpeg(folder, source, {"-arithmetic"})},
        {"lossless", patched(plain, frame + 1, "\xC3")},
        {"12 bits", patched(plain, frame + 4, "\x0C")},
        {"a height given later (DNL)", patched(plain, frame + 5, std::string(2, '\0'))},
        {"CMYK", cmyk},
        {"RGB", cjpeg(folder, source, {"-rgb"})},
        {"an Adobe marker", withSegment(plain, 0xEE, std::string("Adobe\0\x64\0\0\0\0\x01", 12))},
        {"a scan for each component", cjpeg(folder, source, {"-scans", folder.path("scans.txt")})},
        {"an over-full code", patched(plain, table + 5, "\x03")},
        {"cut in the middle", plain.substr(0, plain.size() / 2)},
        {"no end of image", plain.substr(0, plain.size() - 2)},
        {"only a start of image", "\xFF\xD8"},
        {"nothing", ""},
        {"noise for its data", withNoiseForData(plain, 400)},
        {"the data cut short", withNoiseForData(plain, 0)},
        {"a code no table holds in mid-scan", withRunOfOnes(plain)},
        {"restarts out of turn", patched(restarted, secondRestart + 1, "\xD2")},
        {"restarts in a scan without an interval", patched(restarted, markerAt(restarted, 0xDD) + 1, "\xFE")},
        {"a target wider than the picture", plain, 9, 6, 3},
        {"a target lower than the picture", plain, 8, 5, 3},
        {"a grey target for colour", plain, 8, 6, 1},
        {"a colour target for grey", cjpeg(folder, netpbm(64, 48, true), {"-grayscale"}), 8, 6, 3},
    };
    ASSERT_TRUE(decoded(plain, 8, 6, 3).ok && decoded(restarted, 8, 6, 3).ok);
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        for (int threads : {1, 4}) {
            const eighth ours = decoded(c.file, c.width, c.height, c.channels, threads, threads > 1 ? 50 : 0);
            EXPECT_FALSE(ours.ok) << threads << " threads";
            EXPECT_TRUE(paddingUntouched(ours));
        }
    }
}

// Damaged files by the hundred: whatever each one is, many threads on tiny
// pieces decide as one thread does, and give the same pixels when they
// decode it.
TEST(JpegEighth, DamagedFilesAreDecidedAlikeOnOneThreadAndMany) {
    TempFolder folder;
    const std::string source = netpbm(96, 64, false);
    const std::string seeds[] = {cjpeg(folder, source, {"-sample", "2x2,1x1,1x1"}),
                                 cjpeg(folder, source, {"-sample", "2x1,1x1,1x1", "-restart", "2B"})};
    std::mt19937 random(20240601);
    int decodedCount = 0, differing = 0;
    for (int i = 0; i < 400; ++i) {
        std::string file = seeds[i % 2];
        for (int n = 1 + int(random() % 4); n > 0; --n) {
            const size_t at = random() % file.size();
            if (random() % 4 == 0) file.erase(at, 1 + random() % 8);
            else file[at] = char(random() % 3 == 0 ? 0xFF : random());
        }
        const eighth alone = decoded(file, 12, 8, 3);
        const eighth shared = decoded(file, 12, 8, 3, 4, 37 + random() % 200);
        decodedCount += alone.ok;
        differing += alone.ok != shared.ok || (alone.ok && alone.rows != shared.rows);
        EXPECT_TRUE(paddingUntouched(alone) && paddingUntouched(shared));
    }
    EXPECT_EQ(differing, 0) << "of " << decodedCount << " decoded";
    EXPECT_GT(decodedCount, 0);
}

}  // namespace
