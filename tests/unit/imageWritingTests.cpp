// Writing pictures, without OpenGL. The parallel PNG encoder's file is taken
// apart chunk by chunk, its IDAT data inflated as one zlib stream (so the
// combined checksum is checked) and unfiltered by this test's own code; it
// is also read by libpng (through FreeImage), ImageMagick and Python's PIL.
// Every output type keeps the pixels; the file replacement is atomic, also
// when the disk fills up half way.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "childProcess.h"
#include "ofImageSave.h"
#include "ofPngEncoder.h"
#include "pictureFiles.h"
#include "tempFolder.h"

namespace {

// Smooth gradients, a flat block and grain, so that every filter type wins
// somewhere and deflate has both runs and noise to work on.
std::vector<uint8_t> testPixels(int w, int h, int channels, unsigned seed = 1) {
    // Rows are packed without padding: channel c of pixel (x, y) lies at (y * w + x) * channels +
    // c. The products are taken in size_t so that large pictures don't overflow an int.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(channels));
    unsigned noise = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The generator steps once per pixel, whatever the channel count and also inside the
            // flat block, so one seed gives the same colours with and without alpha. Unsigned
            // arithmetic wraps by definition, which makes the picture repeatable.
            noise = noise * 1103515245u + 12345u;
            // Three bits less 4 give grain from -4 to 3. They are taken from bit 16 up because the
            // lowest bits of such a generator repeat after a few steps.
            const int grain = int((noise >> 16) & 7) - 4;
            uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels)];
            // A picture under 4 pixels wide or high has no flat block, as w / 4 or h / 4 is then
            // 0.
            const bool flat = x < w / 4 && y < h / 4;
            for (int c = 0; c < channels; ++c) {
                // Channel c climbs c + 1 times as fast across the row. At the right edge of the
                // top row that is 127 for c = 0 but 382 for c = 2, hence the clamp below. The max
                // keeps a picture one pixel wide or high from dividing by zero.
                const int smooth = (x * (c + 1) * 255 / std::max(1, w - 1) + y * 255 / std::max(1, h - 1)) / 2;
                p[c] = flat ? uint8_t(40 * c) : uint8_t(std::clamp(smooth + grain, 0, 255));
            }
            // Overwrites what the loop put in the fourth channel, in the flat block too. Alpha
            // falls from left to right: at w = 5 it is 255, 192, 128, 64, 0, so the last column is
            // fully clear; a single column stays at 255.
            if (channels == 4) p[3] = uint8_t(255 - x * 255 / std::max(1, w - 1));
        }
    return pixels;
}

// Checks nothing and passes the sizes on as given, which lets the refusal test describe zero,
// negative or unsupported pictures through it.
ofPixelRows sourceOf(const std::vector<uint8_t>& pixels, int w, int h, int channels) {
    return ofPixelRows::packed(pixels.data(), w, h, channels);
}

// Each byte is widened before its shift: a plain uint8_t would become an int, and 0x80 << 24
// doesn't fit in one. The caller makes sure that four bytes are there.
uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The file's chunks checked (signature, CRCs, IHDR first, IEND last) and the
// IDAT data joined; `why` says what is wrong.
struct PngParts {
    // Empty means that no fault was found, so tests assert on this before they use the other
    // fields.
    std::string why;
    uint32_t width = 0, height = 0;
    // Stays -1 until an IHDR is seen, a value no PNG colour type has.
    int colourType = -1;
    std::vector<uint8_t> idat;
    // Joining the data loses the borders between chunks, so their number is kept for the test that
    // must be sure it has a file of several strips.
    int idatChunks = 0;
};

PngParts takeApart(const std::vector<uint8_t>& file) {
    PngParts parts;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
        parts.why = "no PNG signature";
        return parts;
    }
    size_t at = 8;
    bool first = true, ended = false;
    // 12 bytes is the smallest chunk: length, type and CRC of 4 bytes each, with no data. The loop
    // ends after IEND, so bytes behind it leave `at` short of the file's size.
    while (at + 12 <= file.size() && !ended) {
        const uint32_t length = big32(&file[at]);
        // A length reaching past the file ends the walk before any of that data is touched;
        // `ended` is still false then, and the check after the loop reports it.
        if (at + 12 + length > file.size()) break;
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        // A chunk's CRC covers its type and data but not its length field, so it starts at the
        // type and runs over length + 4 bytes.
        if (uint32_t(crc32(0, &file[at + 4], length + 4)) != big32(data + length)) {
            parts.why = "bad CRC in " + type;
            return parts;
        }
        if (first && type != "IHDR") {
            parts.why = "first chunk is " + type;
            return parts;
        }
        if (type == "IHDR") {
            parts.width = big32(data);
            parts.height = big32(data + 4);
            // IHDR holds width (4 bytes), height (4) and bit depth (1) before the colour type,
            // which puts it at offset 9.
            parts.colourType = data[9];
        } else if (type == "IDAT") {
            // Chunk borders may fall anywhere in the zlib stream, so the pieces are put together
            // here and inflated in one go afterwards.
            parts.idat.insert(parts.idat.end(), data, data + length);
            ++parts.idatChunks;
        }
        ended = type == "IEND";
        first = false;
        at += 12 + length;
    }
    if (!ended || at != file.size()) parts.why = "no IEND at the end";
    return parts;
}

// PNG's five filters undone, as the format defines them.
std::vector<uint8_t> unfilter(const std::vector<uint8_t>& data, int w, int h, int bpp, std::string& why) {
    // `bpp` counts bytes per pixel here. Each filtered row has one byte more than the pixels, for
    // its filter type: a 7 x 5 picture with alpha has rows of 28 bytes and must inflate to 29 * 5
    // = 145.
    const size_t rowBytes = size_t(w) * size_t(bpp);
    std::vector<uint8_t> out(rowBytes * size_t(h));
    if (data.size() != (rowBytes + 1) * size_t(h)) {
        why = "inflated to " + std::to_string(data.size()) + " bytes";
        return {};
    }
    // Rows go top down and bytes left to right because the predictions use bytes already restored
    // in `out`, not the filtered input.
    for (int y = 0; y < h; ++y) {
        const uint8_t filter = data[size_t(y) * (rowBytes + 1)];
        const uint8_t* in = &data[size_t(y) * (rowBytes + 1) + 1];
        uint8_t* row = &out[size_t(y) * rowBytes];
        // Above the first row and left of the first pixel the format counts every byte as 0, so
        // row 0 has no pointer and a, b and c fall back to 0.
        const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = above ? above[i] : 0,
                      c = above && i >= size_t(bpp) ? above[i - bpp] : 0;
            int predicted = 0;
            // The sum for the average filter is an int and doesn't wrap: 200 and 100 give 150,
            // whereas in a byte the sum would have become 44 before the halving.
            if (filter == 1) predicted = a;
            else if (filter == 2) predicted = b;
            else if (filter == 3) predicted = (a + b) / 2;
            else if (filter == 4) {
                // Paeth takes the neighbour closest to a + b - c, and ties go to a, then b, then
                // c. With a = 10, b = 40, c = 30, p is 20 and the distances are 10, 20, 10: a wins
                // over c. Another order on ties would restore other pixels than the encoder had.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            } else if (filter != 0) {
                // The empty result can't equal the expected pixels, so the caller's comparison
                // fails as well and prints this reason.
                why = "unknown filter " + std::to_string(filter) + " in row " + std::to_string(y);
                return {};
            }
            // Filtering works modulo 256, so the cast has to wrap: 250 with a prediction of 10
            // restores 4.
            row[i] = uint8_t(in[i] + predicted);
        }
    }
    return out;
}

// Inflates the whole zlib stream, its adler32 checked by zlib at the end.
bool inflateAll(const std::vector<uint8_t>& stream, size_t expected, std::vector<uint8_t>& out, std::string& why) {
    // One byte of room more than expected makes an overlong stream visible: one extra byte shows
    // in the final size, and more than that keeps inflate from reaching the stream's end.
    out.assign(expected + 1, 0);
    // Zeroed allocator fields make zlib use its own malloc and free.
    z_stream z{};
    inflateInit(&z);
    // zlib declares its input pointer without const but doesn't write through it.
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // All input and room for all output are present, so a single call with Z_FINISH must reach the
    // end of the stream; any other result is a failure.
    const int result = inflate(&z, Z_FINISH);
    // Input left over after the end would mean that a strip closed the stream early and that data
    // follows which a PNG reader would ignore.
    const bool ok = result == Z_STREAM_END && z.avail_in == 0;
    // zlib sets no message for some results, such as a full output buffer; the bare number is
    // given then.
    if (!ok) why = std::string("inflate: ") + (z.msg ? z.msg : std::to_string(result)) + ", " +
                   std::to_string(z.avail_in) + " bytes left over";
    // Cut to what was really written, so that unfilter's size check sees a stream that is too
    // short or too long.
    out.resize(z.total_out);
    inflateEnd(&z);
    return ok;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The picture as 8-bit pixels with `channels` channels, as FreeImage reads it.
std::vector<uint8_t> freeImagePixels(const std::string& path, int channels) {
    // With three channels alpha is dropped, so the result has the same packed order as testPixels
    // and can be compared directly.
    RgbaPicture p = readPictureFileWithAlpha(path);
    std::vector<uint8_t> out;
    for (const Rgba& c : p.pixels) {
        out.insert(out.end(), {c.r, c.g, c.b});
        if (channels == 4) out.push_back(c.a);
    }
    return out;
}

// The string is built from a range, not from a C string, so zero bytes in the picture don't cut it
// short.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// --- The PNG encoder ----------------------------------------------------------

TEST(PngEncoder, WritesOneValidStreamHoldingExactlyThePixels) {
    struct Case {
        const char* name;
        int w, h, channels, level, threads;
    };
    // The shapes pull in different directions: 64 x 9000 gives 193 bytes per filtered row and
    // 1,737,000 in all, while 90000 x 4 gives only four rows of 270,001 bytes each.
    const Case cases[] = {
        {"one pixel", 1, 1, 3, 3, 0},
        {"odd size with alpha", 7, 5, 4, 3, 0},
        {"tall: many strips, each primed with the last", 64, 9000, 3, 3, 0},
        {"rows wider than a strip: one row each", 90000, 4, 3, 3, 0},
        {"stored (level 0), with alpha", 300, 2000, 4, 0, 0},
        {"level 9 on one thread", 300, 2000, 3, 9, 1},
        {"level 1 on three threads", 513, 1500, 4, 1, 3},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = testPixels(c.w, c.h, c.channels);
        std::vector<uint8_t> png;
        ASSERT_TRUE(ofEncodePng(sourceOf(pixels, c.w, c.h, c.channels), c.level, c.threads, png));
        PngParts parts = takeApart(png);
        // Asserted before the sizes are looked at, since those are only complete when the whole
        // file could be taken apart.
        ASSERT_EQ(parts.why, "");
        EXPECT_EQ(parts.width, uint32_t(c.w));
        EXPECT_EQ(parts.height, uint32_t(c.h));
        // In PNG, 2 stands for RGB and 6 for RGB with alpha.
        EXPECT_EQ(parts.colourType, c.channels == 4 ? 6 : 2);
        std::vector<uint8_t> inflated;
        std::string why;
        ASSERT_TRUE(inflateAll(parts.idat, (size_t(c.w) * c.channels + 1) * size_t(c.h), inflated, why)) << why;
        // Compared with == inside EXPECT_TRUE so that a failure doesn't print whole vectors. An
        // empty `why` then means that size and filters were valid but pixels differ.
        EXPECT_TRUE(unfilter(inflated, c.w, c.h, c.channels, why) == pixels) << why;
        // libpng, through FreeImage, agrees.
        const std::string path = folder.path(std::string(c.name).substr(0, 4) + ".png");
        // Names are cut to four characters and may coincide: both level cases use leve.png. Each
        // file is read back before the next case overwrites it.
        ASSERT_TRUE(writeBytes(path, png));
        EXPECT_TRUE(freeImagePixels(path, c.channels) == pixels) << "libpng reads other pixels";
    }
}

TEST(PngEncoder, GivesTheSameBytesOnAnyNumberOfThreads) {
    const std::vector<uint8_t> pixels = testPixels(800, 1200, 3);
    std::vector<uint8_t> one, other;
    // The single-threaded file is the reference. `other` is reused across the loop, so the
    // comparison also fails if the encoder adds to its output instead of replacing it.
    ASSERT_TRUE(ofEncodePng(sourceOf(pixels, 800, 1200, 3), 3, 1, one));
    for (int threads : {2, 5, 0}) {
        ASSERT_TRUE(ofEncodePng(sourceOf(pixels, 800, 1200, 3), 3, threads, other));
        EXPECT_TRUE(one == other) << threads << " threads give other bytes";
    }
}

TEST(PngEncoder, HigherLevelsGiveSmallerFiles) {
    const int w = 1000, h = 800;
    const std::vector<uint8_t> pixels = testPixels(w, h, 3);
    // Filled in the order of the levels, so indexes 0 to 3 stand for levels 0, 1, 3 and 9.
    std::vector<size_t> sizes;
    for (int level : {0, 1, 3, 9}) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(ofEncodePng(sourceOf(pixels, w, h, 3), level, 0, png));
        sizes.push_back(png.size());
    }
    // Stored data can't shrink: 1000 x 800 x 3 gives 2,400,000 bytes of pixels, to which filter
    // bytes and chunk framing are added.
    EXPECT_GE(sizes[0], pixels.size()) << "level 0 stores";
    EXPECT_LT(sizes[1], sizes[0] / 2);
    // Equal sizes pass from here on; a higher level has to be no worse, not strictly better.
    EXPECT_LE(sizes[2], sizes[1]);
    EXPECT_LE(sizes[3], sizes[2]);
}

TEST(PngEncoder, RefusesWhatIsNoPictureOfItsKinds) {
    const std::vector<uint8_t> pixels = testPixels(4, 4, 4);
    // Starts with content, so that finding it empty proves that a refusal clears the output.
    std::vector<uint8_t> png = {1, 2, 3};
    // Five channels would need 80 bytes for 4 x 4 pixels and the vector has 64, so the refusal has
    // to come before any pixel is read.
    for (int channels : {0, 1, 2, 5}) {
        EXPECT_FALSE(ofEncodePng(sourceOf(pixels, 4, 4, channels), 3, 0, png)) << channels << " channels";
        EXPECT_TRUE(png.empty());
    }
    // From here the channel count is valid, which leaves the size as the reason to refuse.
    EXPECT_FALSE(ofEncodePng(sourceOf(pixels, 0, 4, 3), 3, 0, png));
    EXPECT_FALSE(ofEncodePng(sourceOf(pixels, 4, -1, 3), 3, 0, png));
    EXPECT_FALSE(ofEncodePng(ofPixelRows{}, 3, 0, png));
}

TEST(PngEncoder, ImageMagickAndPilReadTheFile) {
    TempFolder folder;
    // Several strips, with and without alpha.
    for (int channels : {3, 4}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const int w = 700, h = 1600;
        const std::vector<uint8_t> pixels = testPixels(w, h, channels, 7);
        std::vector<uint8_t> png;
        ASSERT_TRUE(ofEncodePng(sourceOf(pixels, w, h, channels), 3, 0, png));
        // With fewer chunks the other programs would not be tested on data joined from several
        // strips, so the picture's size must be kept large enough for this.
        ASSERT_GT(takeApart(png).idatChunks, 2);
        const std::string path = folder.path("p.png"), raw = folder.path("p.raw");
        ASSERT_TRUE(writeBytes(path, png));
        const std::string layout = channels == 4 ? "rgba" : "rgb";
        // The rgb: or rgba: prefix makes ImageMagick write bare samples without a header, and
        // -depth 8 makes each one byte, so the file can be compared with `pixels` directly.
        const ProcessOutput magick = runCaptured({"convert", path, "-depth", "8", layout + ":" + raw}, {}, 120000, true);
        ASSERT_EQ(magick.status, 0) << "convert " << path << ": " << magick.out;
        EXPECT_TRUE(bytesOf(readFile(raw)) == pixels) << "ImageMagick reads other pixels";
        // Removed so that the second comparison can't pass on the file ImageMagick left.
        std::remove(raw.c_str());
        // Image.open reads little more than the header; load() forces the pixels to be decoded, so
        // damaged data raises an error and gives a nonzero status.
        const std::string pilScript = "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                      "im.load(); open(sys.argv[2], 'wb').write(im.convert('" +
                                      std::string(channels == 4 ? "RGBA" : "RGB") + "').tobytes())";
        const ProcessOutput pil = runCaptured({"/usr/bin/python3", "-c", pilScript, path, raw}, {}, 120000, true);
        ASSERT_EQ(pil.status, 0) << "python3 -c \"" << pilScript << "\": " << pil.out;
        EXPECT_TRUE(bytesOf(readFile(raw)) == pixels) << "PIL reads other pixels";
    }
}

// --- Output types -------------------------------------------------------------

TEST(ImageFileType, ComesFromTheNamesEndingInAnyCase) {
    struct Case {
        const char* name;
        bool known;
        ofImageFileType type;
    };
    // The unknown names each miss in their own way: another type, a known ending that isn't the
    // last, a dot in the folder's part of the path, no dot at all, and nothing after the dot.
    // Their third column is a filler that is not compared.
    const Case cases[] = {
        {"out.png", true, ofImageFileType::png},      {"OUT.PNG", true, ofImageFileType::png},
        {"a.b/photo.jpg", true, ofImageFileType::jpeg}, {"x.JpEg", true, ofImageFileType::jpeg},
        {"x.webp", true, ofImageFileType::webp},      {"x.tif", true, ofImageFileType::tiff},
        {"x.TIFF", true, ofImageFileType::tiff},      {"x.bmp", false, ofImageFileType::png},
        {"x.png.gz", false, ofImageFileType::png},    {"photos.png/out", false, ofImageFileType::png},
        {"png", false, ofImageFileType::png},         {"x.", false, ofImageFileType::png},
    };
    for (const Case& c : cases) {
        ofImageFileType type = ofImageFileType::png;
        EXPECT_EQ(ofImageFileTypeFromName(c.name, type), c.known) << c.name;
        // What `type` holds after an unknown name is left open.
        if (c.known) {
            EXPECT_EQ(int(type), int(c.type)) << c.name;
        }
    }
}

// One way of saving and how strictly its file is judged. The tests of content, row layout and
// replacement all run over these cases, so a new one added to typeCases() is covered by each of
// them, the layout test taking just those with tolerance 0.
struct TypeCase {
    const char* name;
    const char* file;
    ofImageSaveOptions options;
    FREE_IMAGE_FORMAT format;  ///< what the file's content must be
    int tolerance;             ///< largest difference a channel may have; 0: exact
    // Where false, the file must read back as fully opaque even if the source had alpha.
    bool keepsAlpha;
};

ofImageSaveOptions optionsFor(ofImageFileType type, int quality = 90, bool lossless = false) {
    ofImageSaveOptions o;
    o.type = type;
    o.quality = quality;
    o.lossless = lossless;
    return o;
}

// Both WebP cases share a file name, so a test that keeps one folder for all cases must expect the
// second to meet or overwrite the first one's file.
std::vector<TypeCase> typeCases() {
    return {
        {"PNG", "o.png", optionsFor(ofImageFileType::png), FIF_PNG, 0, true},
        {"TIFF", "o.tif", optionsFor(ofImageFileType::tiff), FIF_TIFF, 0, true},
        {"WebP lossless", "o.webp", optionsFor(ofImageFileType::webp, 90, true), FIF_WEBP, 0, true},
        {"WebP at 90", "o.webp", optionsFor(ofImageFileType::webp), FIF_WEBP, 40, true},
        {"JPEG at 90", "o.jpg", optionsFor(ofImageFileType::jpeg), FIF_JPEG, 40, false},
    };
}

TEST(SaveImage, EveryTypeHoldsThePixelsAndTheAlphaWhereItCan) {
    TempFolder folder;
    const int w = 96, h = 64;
    for (const TypeCase& c : typeCases())
        for (int channels : {3, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels");
            const std::vector<uint8_t> pixels = testPixels(w, h, channels);
            const std::string path = folder.path(c.file);
            std::string error;
            ASSERT_TRUE(ofSaveImage(path, pixels, w, h, channels, c.options, error)) << error;
            // FreeImage judges by the file's content here, so a picture of the wrong type under
            // the right name is caught.
            EXPECT_EQ(FreeImage_GetFileType(path.c_str()), c.format);
            RgbaPicture read = readPictureFileWithAlpha(path);
            ASSERT_EQ(read.width, w);
            ASSERT_EQ(read.height, h);
            int largest = 0;
            long long total = 0;
            for (size_t i = 0; i < read.pixels.size(); ++i) {
                const Rgba p = read.pixels[i];
                const uint8_t* q = &pixels[i * size_t(channels)];
                // WebP keeps no colour under a fully clear pixel (libwebp's
                // encoder drops it to compress better): nothing to compare.
                const bool colourKept = !(c.format == FIF_WEBP && channels == 4 && q[3] == 0);
                // With w = 96 alpha is 0 just in the last column (x = 94 still has 3), so little
                // is skipped. For JPEG no pixel is: its colours must be those of the source as
                // they stand, not blended by the alpha that is lost.
                for (int k = 0; k < 3 && colourKept; ++k) {
                    // Steps from r to g to b through one pointer, so it depends on these lying
                    // next to each other in this order in Rgba.
                    const int d = std::abs(int((&p.r)[k]) - int(q[k]));
                    largest = std::max(largest, d);
                    total += d;
                }
                // Alpha has no tolerance, not even for WebP at 90: its colours may drift, its
                // alpha may not.
                const int alpha = channels == 4 && c.keepsAlpha ? q[3] : 255;
                ASSERT_EQ(int(p.a), alpha) << "alpha at pixel " << i;
            }
            EXPECT_LE(largest, c.tolerance);
            // The generous limit for a single channel allows for hard edges and grain; the mean
            // catches a small shift of the whole picture. For 96 x 64 pixels the differences must
            // sum to less than 18,432 * 3 = 55,296.
            EXPECT_LT(double(total) / double(read.pixels.size() * 3), 3.0) << "mean difference";
        }
}

TEST(SaveImage, QualityTradesSizeForFidelity) {
    TempFolder folder;
    const int w = 256, h = 256;
    const std::vector<uint8_t> pixels = testPixels(w, h, 3);
    for (ofImageFileType type : {ofImageFileType::jpeg, ofImageFileType::webp}) {
        const std::string path = folder.path(type == ofImageFileType::jpeg ? "q.jpg" : "q.webp");
        std::vector<size_t> sizes;
        std::vector<long long> errors;
        for (int quality : {10, 90, 100}) {
            std::string error;
            ASSERT_TRUE(ofSaveImage(path, pixels, w, h, 3, optionsFor(type, quality), error)) << error;
            sizes.push_back(readFile(path).size());
            RgbaPicture read = readPictureFile(path);
            long long total = 0;
            for (size_t i = 0; i < read.pixels.size(); ++i)
                for (int k = 0; k < 3; ++k) total += std::abs(int((&read.pixels[i].r)[k]) - int(pixels[i * 3 + k]));
            // The sum of absolute differences over the picture, in step with `sizes`: index 0 is
            // quality 10, 1 is 90, 2 is 100.
            errors.push_back(total);
        }
        const char* name = type == ofImageFileType::jpeg ? "JPEG" : "WebP";
        EXPECT_LT(sizes[0], sizes[1]) << name;
        EXPECT_LT(sizes[1], sizes[2]) << name;
        EXPECT_GT(errors[0], errors[1]) << name;
        // Not strict, unlike the step from 10 to 90: between the two high qualities the error may
        // stay the same.
        EXPECT_GE(errors[1], errors[2]) << name;
    }
}

// The same pixels laid out as the renderer reads them back (rows from the
// bottom, padded to 4 bytes, blue first or red first) or top down with a
// gap after each row: every layout must give the file the plain pixels give.
struct Layout {
    const char* name;
    bool bottomUp, blueFirst;
    long padding;  ///< bytes after each row beyond the 4-byte rounding
};

std::vector<uint8_t> laidOut(const std::vector<uint8_t>& pixels, int w, int h, int channels, const Layout& l,
                             ofPixelRows& rows) {
    // For w = 37 with three channels a row of 111 bytes is rounded to 112, and a gap of 8 makes it
    // 120. With four channels the 148 bytes need no rounding.
    const long rowBytes = (long(w) * channels + 3) / 4 * 4 + l.padding;
    // Gap bytes get a fixed nonzero value, so code that takes them for pixels gives a visibly
    // different picture.
    std::vector<uint8_t> storage(size_t(rowBytes) * size_t(h), 0xAB);
    for (int y = 0; y < h; ++y) {
        // Bottom up, picture row 0 goes to the last row in memory and row h - 1 to the first.
        uint8_t* to = storage.data() + size_t(l.bottomUp ? h - 1 - y : y) * size_t(rowBytes);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                // Swaps red and blue (0 takes 2, 2 takes 0) and leaves green and alpha where they
                // are.
                const int from = l.blueFirst && c < 3 ? 2 - c : c;
                to[x * channels + c] = pixels[(size_t(y) * w + x) * channels + from];
            }
    }
    // `top` is the picture's upper row, not the lowest address. Bottom up with h = 23 and rows of
    // 112 bytes it lies 22 * 112 = 2464 bytes in, and the negative stride below leads back to the
    // start of the storage.
    rows.top = storage.data() + (l.bottomUp ? size_t(h - 1) * size_t(rowBytes) : 0);
    rows.stride = l.bottomUp ? -rowBytes : rowBytes;
    rows.width = w;
    rows.height = h;
    rows.channels = channels;
    rows.blueFirst = l.blueFirst;
    // `rows` points into this vector's buffer. Returning the vector hands over the same buffer, so
    // the pointer stays good as long as the caller keeps the result.
    return storage;
}

TEST(SaveImage, RowsInAnyLayoutGiveTheFileThePlainPixelsGive) {
    TempFolder folder;
    const Layout layouts[] = {
        {"as read back, blue first", true, true, 0},
        {"as read back, red first", true, false, 0},
        {"top down, blue first, with a gap", false, true, 8},
        {"bottom up, red first, with a gap", true, false, 12},
    };
    const int w = 37, h = 23;  // rows that need padding at 3 bytes a pixel
    for (const TypeCase& c : typeCases()) {
        if (c.tolerance > 0) continue;  // lossless types: equal to the byte
        for (int channels : {3, 4})
            for (const Layout& l : layouts) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels, " + l.name);
                const std::vector<uint8_t> pixels = testPixels(w, h, channels, 5);
                std::string error;
                const std::string plain = folder.path(std::string("plain-") + c.file), other = folder.path(c.file);
                ASSERT_TRUE(ofSaveImage(plain, pixels, w, h, channels, c.options, error)) << error;
                ofPixelRows rows;
                // Looks unused but owns the bytes behind `rows`; it must live until the save has
                // returned.
                const std::vector<uint8_t> storage = laidOut(pixels, w, h, channels, l, rows);
                ASSERT_TRUE(ofSaveImage(other, rows, c.options, error)) << error;
                const RgbaPicture a = readPictureFileWithAlpha(plain), b = readPictureFileWithAlpha(other);
                ASSERT_EQ(b.width, w);
                ASSERT_EQ(b.height, h);
                // Alpha is compared separately, so the count doesn't depend on whether == on Rgba
                // includes it.
                int differing = 0;
                for (size_t i = 0; i < a.pixels.size(); ++i)
                    differing += !(a.pixels[i] == b.pixels[i]) || a.pixels[i].a != b.pixels[i].a;
                EXPECT_EQ(differing, 0);
            }
    }
}

// --- Atomic replacement -------------------------------------------------------

TEST(SaveImage, ReplacesTheFileWholeOrNotAtAll) {
    TempFolder folder({"out/"});
    const std::string out = folder.path("out");
    const int w = 400, h = 300;
    const std::vector<uint8_t> pixels = testPixels(w, h, 3);
    for (const TypeCase& c : typeCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = out + "/" + c.file;
        ASSERT_TRUE(writeFile(path, "the earlier file"));
        struct stat before, after;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        std::string error;
        // A fixed mask makes the expected mode independent of the environment the tests run in.
        const mode_t mask = umask(022);
        ASSERT_TRUE(ofSaveImage(path, pixels, w, h, 3, c.options, error)) << error;
        // The mask belongs to the whole process, so it is put back for what runs afterwards.
        umask(mask);
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // The earlier file still exists while its replacement is written, so the two can't share
        // an inode; equal numbers mean that the old file was overwritten.
        EXPECT_NE(before.st_ino, after.st_ino) << "written in place, not renamed over";
        EXPECT_EQ(after.st_mode & 0777, mode_t(0644));
        EXPECT_EQ(readPictureFile(path).width, w);
        // The picture alone in the folder shows that no temporary file was left behind.
        EXPECT_EQ(folderEntries(out), std::vector<std::string>{c.file});

        // A disk that fills up half way: the write fails, the earlier file
        // stays, and nothing else is left. Run in a child, whose file size
        // limit stands for the full disk.
        const std::string earlier = readFile(path);
        // The limit and the ignored signal would stay with the test process, and a lowered hard
        // limit can't be raised again without privileges; in a child they end with it.
        ChildProcess child([&] {
            // By default this signal kills a process that writes past its limit. Ignored, the
            // write returns an error instead, as it would on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            // The file being written must exceed 4096 bytes for the failure to occur; a picture of
            // 400 x 300 with grain does so in each of these types. A much smaller one could be
            // saved whole and end with status 1.
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string why;
            // Another seed gives other pixels than the saved picture has, so a replacement that
            // did happen would show in the comparison of bytes.
            const bool saved = ofSaveImage(path, testPixels(w, h, 3, 99), w, h, 3, c.options, why);
            return saved ? 1 : why.empty() ? 2 : 0;
        });
        ASSERT_TRUE(child.wait(60000)) << "the writer did not end";
        EXPECT_EQ(child.status(), 0)
            << "1 means a failed write was reported as success, 2 without a reason";
        EXPECT_EQ(readFile(path), earlier);
        EXPECT_EQ(folderEntries(out), std::vector<std::string>{c.file});
        // The two WebP cases share a name, and the checks after the loop need an empty folder:
        // mkdir for o.jpg would fail on a file of that name.
        std::remove(path.c_str());
    }
    // No folder to write into, or a folder where the file should go.
    std::string error;
    EXPECT_FALSE(ofSaveImage(out + "/missing/o.png", pixels, w, h, 3, ofImageSaveOptions{}, error));
    EXPECT_NE(error, "");
    ASSERT_EQ(mkdir((out + "/o.jpg").c_str(), 0755), 0);
    // Cleared so that the message of the previous failure can't pass for this one.
    error.clear();
    EXPECT_FALSE(ofSaveImage(out + "/o.jpg", pixels, w, h, 3, optionsFor(ofImageFileType::jpeg), error));
    EXPECT_NE(error, "");
    // Neither failure may leave a temporary file, and the missing folder must not have been
    // created.
    EXPECT_EQ(folderEntries(out), std::vector<std::string>{"o.jpg"});
}

TEST(SaveImage, APictureReplacesALinksTargetAndKeepsItsPermissions) {
    // What the settings file has always had: the output named by a link
    // keeps the link, and the replaced picture keeps who may read it.
    TempFolder folder({"real/"});
    const std::string target = folder.path("real/picture.png"), link = folder.path("link.png");
    ASSERT_TRUE(writeFile(target, "the earlier file"));
    // 0600 differs from the 0644 a new file usually gets, so kept permissions can be told from
    // fresh ones.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // A relative link counts from the folder it lies in, not from the working directory, so the
    // save has to resolve it that way to find the target.
    ASSERT_EQ(symlink("real/picture.png", link.c_str()), 0);
    std::string error;
    ASSERT_TRUE(ofSaveImage(link, testPixels(40, 30, 3), 40, 30, 3, ofImageSaveOptions{}, error)) << error;
    struct stat info;
    // lstat looks at the link itself; stat, used for the target below, would follow it and hide
    // that the link was replaced.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by the picture";
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode_t(0600));
    // The width proves that the new picture went through the link into the target, which held
    // plain text before.
    EXPECT_EQ(readPictureFile(target).width, 40);
    EXPECT_EQ(folderEntries(folder.path("real")), std::vector<std::string>{"picture.png"});
}

}  // namespace
