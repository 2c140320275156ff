// Decoding in the decoder process: the same pixels as decoding in this
// process, hostile pictures and hostile decoders each failing one load
// alone, a decoder killed from outside replaced for the next load, and the
// confinement (its filter refusing what decoding never needs, its limits).
#include <gtest/gtest.h>

#include <algorithm>

#include <FreeImage.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "childProcess.h"
#include "hostilePictures.h"
#include "ofDecoderSandbox.h"
#include "ofImageDecoder.h"
#include "ofImageFormats.h"
#include "ofOutputQueue.h"
#include "ofPictureFile.h"
#include "pictureFiles.h"
#include "tempFolder.h"

namespace {

std::string halfOf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// The picture's rows top down, `channels` bytes a pixel, in FreeImage's
// colour order, whatever the layout in memory.
std::vector<unsigned char> rowsOf(const ofPixelRows& rows) {
    std::vector<unsigned char> out;
    const size_t rowBytes = size_t(rows.width) * size_t(rows.channels);
    for (int y = 0; y < rows.height; ++y) {
        const unsigned char* row = rows.top + rows.stride * y;
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

ofPixelRows rowsOf(const ofDecodedBitmap& bitmap) {
    ofPixelRows rows;
    rows.top = bitmap.topRow();
    rows.stride = bitmap.rowStride();
    rows.width = bitmap.width();
    rows.height = bitmap.height();
    rows.channels = bitmap.channels();
    return rows;
}

std::string procFile(int pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of "Key:" in /proc/<pid>/status.
std::string statusField(int pid, const std::string& key) {
    std::istringstream status(procFile(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            const size_t start = line.find_first_not_of(" \t", key.size() + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    return "";
}

// Waits (at most 5 s) until `holds`; whether it did.
bool eventually(const std::function<bool()>& holds) {
    for (int i = 0; i < 500; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return holds();
}

// A process that has ended but is not yet reaped shows state Z.
bool hasEnded(int pid) {
    const std::string stat = procFile(pid, "stat");
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

std::string readLink(const std::string& path) {
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, size_t(length)) : "";
}

int openDescriptors() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds)) ++count;
        closedir(fds);
    }
    return count;
}

class DecoderProcess : public ::testing::Test {
protected:
    TempFolder folder;

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder.path(name);
        EXPECT_TRUE(writeFile(path, bytes)) << name;
        return path;
    }

    // A 40 x 30 picture of gradients, `channels` of them, saved by FreeImage
    // as `name` with `flags`.
    std::string saved(const std::string& name, int channels, int flags = 0) {
        const int w = 40, h = 30;
        FIBITMAP* dib = FreeImage_Allocate(w, h, channels * 8);
        for (int y = 0; y < h; ++y) {
            BYTE* line = FreeImage_GetScanLine(dib, y);
            for (int x = 0; x < w * channels; ++x) line[x] = BYTE(x * 7 + y * 3);
        }
        if (channels == 1) {
            RGBQUAD* palette = FreeImage_GetPalette(dib);
            for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        }
        const std::string path = folder.path(name);
        EXPECT_TRUE(FreeImage_Save(FreeImage_GetFIFFromFilename(path.c_str()), dib, path.c_str(), flags)) << name;
        FreeImage_Unload(dib);
        return path;
    }

    std::string goodPicture() { return saved("good.png", 3); }
};

}  // namespace

// --- The same pixels ------------------------------------------------------------

TEST_F(DecoderProcess, GivesThePixelsOfTheInProcessDecodeWithTheSizeItsHeaderPromised) {
    struct Case {
        const char* name;
        std::function<std::string()> file;
    };
    const Case cases[] = {
        {"RGB PNG", [&] { return saved("rgb.png", 3); }},
        {"RGBA PNG", [&] { return saved("rgba.png", 4); }},
        {"grey PNG", [&] { return saved("grey.png", 1); }},
        {"baseline JPEG", [&] { return saved("base.jpg", 3); }},
        {"progressive JPEG", [&] { return saved("progressive.jpg", 3, JPEG_PROGRESSIVE); }},
        {"grey JPEG", [&] { return saved("grey.jpg", 1); }},
        // Baseline JPEGs come row by row from libjpeg itself, not FreeImage:
        // each chroma sampling FreeImage writes.
        {"baseline JPEG, 4:4:4", [&] { return saved("s444.jpg", 3, JPEG_SUBSAMPLING_444); }},
        {"baseline JPEG, 4:2:2", [&] { return saved("s422.jpg", 3, JPEG_SUBSAMPLING_422); }},
        {"baseline JPEG, 4:1:1", [&] { return saved("s411.jpg", 3, JPEG_SUBSAMPLING_411); }},
        {"baseline JPEG, superb quality", [&] { return saved("superb.jpg", 3, JPEG_QUALITYSUPERB); }},
        {"JPEG turned a quarter by EXIF", [&] {
             return write("turned.jpg", jpegWithOrientation(readFile(saved("plain.jpg", 3)), 6));
         }},
        // Damage the readers work around, as FreeImage's readers do: a PNG
        // chunk the pixels do not need with a broken checksum (a libpng
        // warning), and a JPEG marker libjpeg does not know (skipped).
        {"PNG whose pHYs checksum is broken", [&] {
             const std::string png = readFile(saved("warned.png", 3));
             const std::string pHYs("\0\0\0\x09pHYs\0\0\x0b\x13\0\0\x0b\x13\x01\xde\xad\xbe\xef", 21);
             return write("warned.png", png.substr(0, 33) + pHYs + png.substr(33));
         }},
        {"baseline JPEG with a marker libjpeg does not know", [&] {
             // After the frame header, where only the decoders read.
             const std::string jpeg = readFile(saved("marked.jpg", 3));
             const size_t frame = jpeg.find("\xFF\xC0");
             if (frame == std::string::npos || frame + 4 > jpeg.size()) return std::string();
             const size_t after = frame + 2 + (size_t(uint8_t(jpeg[frame + 2])) << 8 | uint8_t(jpeg[frame + 3]));
             return write("marked.jpg", jpeg.substr(0, after) + "\xFF\x10" + jpeg.substr(after));
         }},
        {"run-length TGA", [&] { return saved("rle.tga", 3, TARGA_SAVE_RLE); }},
        // Its fourth bytes tell alpha from unused only once decoded: the
        // promise (and the memory made for it) has room for alpha.
        {"32-bit BMP with alpha", [&] { return saved("alpha.bmp", 4); }},
        {"GIF", [&] { return saved("palette.gif", 1); }},
    };
    ofImageDecoder decoder;
    for (const Case& c : cases) {
        const std::string path = c.file();
        ofDecodedBitmap here;
        ASSERT_TRUE(ofDecodeBitmap(path, 16384, here)) << c.name;
        int promisedWidth = 0, promisedHeight = 0, promisedChannels = 0;
        auto promised = [&](int w, int h, int ch) {
            promisedWidth = w;
            promisedHeight = h;
            promisedChannels = ch;
        };
        ofDecodedPicture there;
        ASSERT_TRUE(decoder.decode(path, 16384, ofMaxDecodedBytes, there, promised)) << c.name;
        const ofPixelRows& rows = there.rows();
        EXPECT_EQ(rows.width, here.width()) << c.name;
        EXPECT_EQ(rows.height, here.height()) << c.name;
        EXPECT_EQ(rows.channels, here.channels()) << c.name;
        EXPECT_EQ(rows.blueFirst, ofDecodedBitmap::blueFirst()) << c.name;
        EXPECT_TRUE(rowsOf(rows) == rowsOf(rowsOf(here))) << c.name << ": other pixels";
        // The texture readied from the promise fits the picture.
        EXPECT_EQ(promisedWidth, rows.width) << c.name;
        EXPECT_EQ(promisedHeight, rows.height) << c.name;
        if (std::string(c.name) != "GIF") {
            EXPECT_EQ(promisedChannels, rows.channels) << c.name;
        }
    }
    ofDecodedBitmap turned;
    ASSERT_TRUE(ofDecodeBitmap(folder.path("turned.jpg"), 16384, turned));
    EXPECT_EQ(turned.width(), 30) << "the EXIF orientation was not applied";
}

// A big picture decoded whole comes in the memory this side made, its rows
// top down.
TEST_F(DecoderProcess, HandsABigPictureOverInTheProgramsMemory) {
    const std::string path = folder.path("big.tif");
    std::vector<uint8_t> pixels(size_t(2000) * 1000 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 / 3);
    ASSERT_TRUE(writeImageFile(path, pixels, 2000, 1000, 3));
    ofImageDecoder decoder;
    ofDecodedPicture picture;
    ASSERT_TRUE(decoder.decode(path, 16384, ofMaxDecodedBytes, picture));
    const ofPixelRows& rows = picture.rows();
    ofDecodedBitmap here;
    ASSERT_TRUE(ofDecodeBitmap(path, 16384, here));
    EXPECT_TRUE(rowsOf(rows) == rowsOf(rowsOf(here)));
    EXPECT_EQ(rows.stride, 2000 * 3);
}

// A baseline JPEG comes row by row, top down, in strips handed on while the
// rest decodes: each strip already holds its final pixels when handed on.
TEST_F(DecoderProcess, GivesABaselineJpegInStripsEachDoneWhenHandedOn) {
    const int w = 1200, h = 1000;  // 3.6 MB of rows: a few strips
    FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
    for (int y = 0; y < h; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < w * 3; ++x) line[x] = BYTE((x ^ y) + (x * y >> 8));
    }
    const std::string path = folder.path("strips.jpg");
    ASSERT_TRUE(FreeImage_Save(FIF_JPEG, dib, path.c_str(), JPEG_QUALITYGOOD));
    FreeImage_Unload(dib);
    ofDecodedBitmap here;
    ASSERT_TRUE(ofDecodeBitmap(path, 16384, here));
    const std::vector<unsigned char> expected = rowsOf(rowsOf(here));
    const size_t rowBytes = size_t(w) * 3;

    ofImageDecoder decoder;
    std::vector<std::pair<int, int>> strips;
    int stripsNotYetDone = 0;
    auto strip = [&](const ofPixelRows& rows, int first, int end) {
        strips.emplace_back(first, end);
        for (int y = first; y < end; ++y)
            if (!std::equal(rows.top + rows.stride * y, rows.top + rows.stride * y + long(rowBytes),
                            expected.begin() + long(rowBytes * size_t(y)))) {
                ++stripsNotYetDone;
                break;
            }
    };
    ofDecodedPicture picture;
    ASSERT_TRUE(decoder.decode(path, 16384, ofMaxDecodedBytes, picture, {}, strip));
    ASSERT_GE(strips.size(), 2u) << "one strip only";
    int next = 0;
    for (const auto& s : strips) {
        EXPECT_EQ(s.first, next) << "rows out of order or missed";
        next = s.second;
    }
    EXPECT_EQ(next, h);
    EXPECT_EQ(stripsNotYetDone, 0);
    EXPECT_GT(picture.rows().stride, 0) << "top down";
    EXPECT_TRUE(rowsOf(picture.rows()) == expected);
}

// A baseline JPEG and a plain PNG cut short: refused by default; when the
// decoder is asked to accept them, the rows above where the file ended come
// as the whole file gives them, and every row below is zero.
TEST_F(DecoderProcess, AFileThatEndsEarlyIsRefusedUnlessAcceptedThenItsTopRowsCome) {
    const int w = 300, h = 400;
    FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
    for (int y = 0; y < h; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < w * 3; ++x) line[x] = BYTE((x ^ y) + (x * y >> 8));
    }
    for (const FREE_IMAGE_FORMAT format : {FIF_JPEG, FIF_PNG}) {
        const std::string whole = folder.path(format == FIF_JPEG ? "whole.jpg" : "whole.png");
        const std::string cut = folder.path(format == FIF_JPEG ? "cut.jpg" : "cut.png");
        SCOPED_TRACE(cut);
        ASSERT_TRUE(FreeImage_Save(format, dib, whole.c_str(), format == FIF_JPEG ? JPEG_QUALITYGOOD : 0));
        ofDecodedBitmap here;
        ASSERT_TRUE(ofDecodeBitmap(whole, 16384, here));
        const std::vector<unsigned char> expected = rowsOf(rowsOf(here));
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

        ofImageDecoder refusing;
        ofDecodedPicture none;
        const ofPictureResult refused = refusing.decode(cut, 16384, ofMaxDecodedBytes, none);
        EXPECT_EQ(refused.kind(), ofRefusalKind::damaged) << refused.text();

        ofImageDecoder accepting;
        accepting.setAcceptPartial(true);
        ofDecodedPicture part;
        ASSERT_TRUE(accepting.decode(cut, 16384, ofMaxDecodedBytes, part));
        const int rows = part.rowsFromFile();
        EXPECT_GT(rows, h / 8);
        EXPECT_LT(rows, h);
        const std::vector<unsigned char> got = rowsOf(part.rows());
        const size_t rowBytes = size_t(w) * 3;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(rowBytes * size_t(rows)), expected.begin()));
        EXPECT_TRUE(std::all_of(got.begin() + long(rowBytes * size_t(rows)), got.end(), [](unsigned char b) { return b == 0; }));
        // A whole file is whole either way.
        ofDecodedPicture all;
        ASSERT_TRUE(accepting.decode(whole, 16384, ofMaxDecodedBytes, all));
        EXPECT_EQ(all.rowsFromFile(), h);
    }
    FreeImage_Unload(dib);

    // A decoder's word on where the file ended is believed only as far as
    // the rows it said were done, and only when it was asked.
    ofImageDecoder stand(HOSTILE_DECODER);
    stand.setAcceptPartial(true);
    ofDecodedPicture part;
    ASSERT_TRUE(stand.decode(write("rowsPartial.png", "any"), 16384, ofMaxDecodedBytes, part));
    EXPECT_EQ(part.rowsFromFile(), 2);
    ofDecodedPicture lie;
    EXPECT_FALSE(stand.decode(write("rowsPartialLies.png", "any"), 16384, ofMaxDecodedBytes, lie));
}

// --- Hostile pictures -------------------------------------------------------------

TEST_F(DecoderProcess, AHostilePictureFailsItsLoadAloneAndTheNextLoadWorks) {
    struct Case {
        const char* name;
        std::string bytes;
        bool killsTheDecoder;
    };
    const Case cases[] = {
        // With a sound EXIF block before the damaged one that turns it, so
        // that FreeImage reads it (libjpeg alone reads the form shown as
        // stored, without FreeImage's EXIF reader that crashes).
        {"damaged JPEG that crashes FreeImage", jpegWithOrientation(asText(crashingJpeg()), 6), true},
        // Read row by row: refused for their end, the rows so far dropped.
        {"baseline JPEG cut short", halfOf(readFile(saved("cut.jpg", 3))), false},
        {"PNG cut short", halfOf(readFile(saved("cut.png", 3))), false},
        // Refused from the frame header, before the decoder allocates.
        {"progressive JPEG of 64250 x 64250", asText(progressiveBombJpeg(64250, 64250)), false},
        {"progressive JPEG of 22500 x 33300", asText(progressiveBombJpeg(22500, 33300)), false},
        {"progressive JPEG of 9000 x 9000 (its coefficients over the budget)", asText(progressiveBombJpeg(9000, 9000)),
         false},
    };
    const std::string good = goodPicture();
    for (const Case& c : cases) {
        ofImageDecoder decoder;  // a fresh one: the crash needs a decoder that has not grown its heap yet
        ASSERT_TRUE(decoder.start()) << c.name;
        const int pid = decoder.processId();
        ofDecodedPicture picture;
        EXPECT_FALSE(decoder.decode(write("hostile.jpg", c.bytes), 16384, ofMaxDecodedBytes, picture)) << c.name;
        EXPECT_TRUE(picture.empty()) << c.name;
        // Whatever the picture did to it, the decoder that saw it serves no
        // other picture.
        EXPECT_NE(decoder.processId(), pid) << c.name << ": the decoder that saw the picture was kept";
        if (!c.killsTheDecoder) {
            // Nothing of the declared size was ever allocated.
            EXPECT_GT(decoder.lastDecoderPeakKb(), 0) << c.name;
            EXPECT_LT(decoder.lastDecoderPeakKb(), 64L * 1024) << c.name << " (kB)";
        }
        EXPECT_TRUE(decoder.decode(good, 16384, ofMaxDecodedBytes, picture)) << c.name << ": the next load";
        EXPECT_EQ(picture.rows().width, 40) << c.name;
    }
}

// FreeImage's EXIF reader crashes on this file's block; libjpeg, which reads
// the baseline form row by row, skips it and shows the picture as stored.
TEST_F(DecoderProcess, ABaselineJpegWithADamagedExifBlockShows) {
    ofImageDecoder decoder;
    ofDecodedPicture picture;
    ASSERT_TRUE(decoder.decode(write("exif.jpg", asText(crashingJpeg())), 16384, ofMaxDecodedBytes, picture));
    EXPECT_EQ(picture.rows().width, 8);
    EXPECT_EQ(picture.rows().channels, 1);
}

TEST_F(DecoderProcess, ADecoderKilledFromOutsideIsReplacedAndTheNextLoadWorks) {
    const std::string good = goodPicture();
    ofImageDecoder decoder;
    for (int signal : {SIGKILL, SIGSEGV}) {
        ASSERT_TRUE(decoder.start());
        const int pid = decoder.processId();
        ASSERT_EQ(kill(pid, signal), 0);
        ASSERT_TRUE(eventually([&] { return hasEnded(pid); })) << strsignal(signal);
        ofDecodedPicture picture;
        EXPECT_TRUE(decoder.decode(good, 16384, ofMaxDecodedBytes, picture)) << strsignal(signal);
        EXPECT_NE(decoder.processId(), pid) << strsignal(signal);
    }
}

// A decoder ends by itself after a few seconds without a picture (the one
// started for the next picture among them), and is reaped as it ends: no
// zombie waits for the next load to notice it.
TEST_F(DecoderProcess, ADecoderThatEndsIdleIsReapedAtOnce) {
    const std::string good = goodPicture();
    ofImageDecoder decoder;
    ofDecodedPicture picture;
    ASSERT_TRUE(decoder.decode(good, 16384, ofMaxDecodedBytes, picture));
    const int next = decoder.processId();  // started while the picture decoded
    ASSERT_GT(next, 0);
    // Its idle time is 4 s; a busy machine may take longer to run it out.
    bool reaped = false;
    for (int i = 0; i < 2000 && !reaped; ++i) {
        reaped = procFile(next, "stat").empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reaped) << "decoder " << next << " is still there: " << procFile(next, "stat");
    // And the next load starts a fresh one.
    EXPECT_TRUE(decoder.decode(good, 16384, ofMaxDecodedBytes, picture));
}

// A decoder that died while idle, its end not yet noticed: the load that
// meets it is sent to a fresh one.
TEST_F(DecoderProcess, ALoadThatFindsItsDecoderGoneIsSentToAFreshOne) {
    const std::string good = goodPicture();
    ofImageDecoder decoder;
    ASSERT_TRUE(decoder.start());
    const int pid = decoder.processId();
    kill(pid, SIGKILL);
    ofDecodedPicture picture;
    EXPECT_TRUE(decoder.decode(good, 16384, ofMaxDecodedBytes, picture));
}

// --- Hostile decoders ---------------------------------------------------------------

TEST_F(DecoderProcess, RepliesThatDoNotKeepToTheRequestAreRefused) {
    struct Case {
        const char* lie;
        bool accepted;
    };
    const Case cases[] = {
        {"honest", true},
        {"wider", false},        // pixels wider than promised
        {"short", false},        // rows in more memory than was handed over
        {"unsealed", false},     // memory of its own instead of the program's
        // Memory of its own, sealed once sent: whatever the program looked
        // at first, the seals or the size, it would have seen otherwise.
        {"sealsLate", false},
        // The program's memory cannot shrink under its mapping: the attempt
        // fails, and every row reads as written.
        {"shrinks", true},
        {"overpromise", false},  // a side over the limit it was told
        {"garbage", false},      // not this protocol
        {"fdInHeader", false},   // a descriptor where none belongs
        {"twoFds", false},
        {"outside", false},     // rows past the end of the shared memory
        {"upsideDown", false},  // rows before its start
        {"dies", false},    // ends between header and pixels
        {"silent", false},  // never answers: the deadline
        // Row by row: the rows done may only grow, up to the height, in the
        // sealed memory announced first, and the end must follow the last.
        {"rowsHonest", true},
        {"rowsPastEnd", false},   // more rows done than the picture has
        {"rowsBackwards", false}, // fewer rows done than it said before
        {"rowsEndEarly", false},  // the end before every row was done
        {"rowsOtherEnd", false},  // the end names another layout
        {"rowsUnsealed", false},
        {"rowsShrinks", true},
        {"rowsFdInWord", false},  // a descriptor with a progress word
        {"rowsDies", false},      // ends half way
        {"rowsSilent", false},    // stops half way: the deadline
        {"rowsPartial", false},   // the rows of a file that ended early, unasked
    };
    ofImageDecoder decoder(HOSTILE_DECODER);
    ASSERT_TRUE(decoder.start());
    // With the socket to the decoder; the picture memory kept for the next
    // picture holds a descriptor a block.
    const int before = openDescriptors() - ofPictureMemoryBlocks();
    for (const Case& c : cases) {
        ASSERT_TRUE(decoder.start()) << c.lie;
        const int pid = decoder.processId();
        ofDecodedPicture picture;
        // Every row handed on is read, so that a sanitizer sees a read
        // outside the memory.
        std::vector<std::pair<int, int>> strips;
        unsigned sum = 0;
        auto readRows = [&](const ofPixelRows& rows, int first, int end) {
            strips.emplace_back(first, end);
            for (int y = first; y < end; ++y)
                for (int x = 0; x < rows.width * rows.channels; ++x) sum += rows.top[rows.stride * y + x];
        };
        const bool decoded = bool(decoder.decode(write(std::string(c.lie) + ".png", "any"), 16384, ofMaxDecodedBytes,
                                                 picture, {}, readRows));
        EXPECT_EQ(decoded, c.accepted) << c.lie;
        for (const auto& strip : strips)
            EXPECT_TRUE(strip.first >= 0 && strip.first < strip.second && strip.second <= 4)
                << c.lie << ": rows " << strip.first << " to " << strip.second << " handed on";
        if (std::string(c.lie) == "rowsHonest" || std::string(c.lie) == "rowsShrinks") {
            ASSERT_FALSE(strips.empty());
            EXPECT_EQ(strips.front().first, 0);
            EXPECT_EQ(strips.back().second, 4);
        }
        if (c.accepted) {
            // The stand-in's memory holds byte i * 5 at i, rows top down.
            const ofPixelRows& rows = picture.rows();
            ASSERT_EQ(rows.width, 4);
            EXPECT_EQ(rows.top[1], 5);
            EXPECT_EQ((rows.top + 3 * rows.stride)[1], static_cast<unsigned char>(37 * 5));
        } else {
            EXPECT_TRUE(picture.empty()) << c.lie;
            EXPECT_NE(decoder.processId(), pid) << c.lie << ": a decoder that lied is not kept";
        }
    }
    // Memory given back is wiped and kept or closed on a thread of its own.
    for (int i = 0; i < 200 && openDescriptors() - ofPictureMemoryBlocks() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(openDescriptors() - ofPictureMemoryBlocks(), before) << "descriptors left open";
}

// --- Confinement ------------------------------------------------------------------

TEST_F(DecoderProcess, TheRunningDecoderIsConfinedByItsFilterAndLimits) {
    ofImageDecoder decoder;
    ASSERT_TRUE(decoder.start());
    const int pid = decoder.processId();
    ASSERT_TRUE(eventually([&] { return statusField(pid, "Seccomp") == "2"; }))
        << "no seccomp filter: " << statusField(pid, "Seccomp");
    EXPECT_EQ(statusField(pid, "NoNewPrivs"), "1");
    // No capability left, even when started by root (as the tests run).
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        EXPECT_EQ(statusField(pid, set), "0000000000000000") << set;
    if (geteuid() == 0) {
        EXPECT_EQ(statusField(pid, "CapBnd"), "0000000000000000");
    }
    const std::string limits = procFile(pid, "limits");
    auto limit = [&](const std::string& name) {
        const size_t at = limits.find(name);
        if (at == std::string::npos) return std::string();
        std::istringstream row(limits.substr(at + name.size()));
        std::string soft;
        row >> soft;
        return soft;
    };
    EXPECT_EQ(limit("Max core file size"), "0");
    EXPECT_NE(limit("Max cpu time"), "unlimited");
    // Hard limits it cannot raise: the second column.
    auto hardLimit = [&](const std::string& name) {
        const size_t at = limits.find(name);
        if (at == std::string::npos) return std::string();
        std::istringstream row(limits.substr(at + name.size()));
        std::string soft, hard;
        row >> soft >> hard;
        return hard;
    };
    EXPECT_NE(hardLimit("Max cpu time"), "unlimited");
    EXPECT_EQ(hardLimit("Max open files"), std::to_string(ofDecoderDescriptors));
    EXPECT_EQ(hardLimit("Max file size"), "0");
    // Nothing of this process's: its standard streams, its environment.
    EXPECT_EQ(readLink("/proc/" + std::to_string(pid) + "/fd/0"), "/dev/null");
    EXPECT_EQ(readLink("/proc/" + std::to_string(pid) + "/fd/1"), "/dev/null");
    EXPECT_EQ(readLink("/proc/" + std::to_string(pid) + "/fd/2").compare(0, 5, "pipe:"), 0);
    std::istringstream environment(procFile(pid, "environ"));
    for (std::string entry; std::getline(environment, entry, '\0');)
        EXPECT_TRUE(entry.find("SAN_OPTIONS=") != std::string::npos) << "in its environment: " << entry;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(limit("Max address space"), std::to_string(ofDecoderAddressSpace));
#endif
}

// The filter itself, entered in a child of the test: what decoding never
// needs is refused with EPERM, and a picture handed over before still
// decodes under it, as do threads of the decoder's own.
TEST_F(DecoderProcess, TheFilterRefusesOpeningExecutingConnectingAndTracingButDecodes) {
    const std::string good = goodPicture();
    const ProbeReport probe = runProbe([&](std::string& failures) {
        const int picture = ofOpenPictureFile(good);
        if (!ofEnterDecoderSandbox()) failures += "could not enter; ";
        auto refused = [&](const char* what, long result) {
            if (result != -1 || errno != EPERM) failures += std::string(what) + " was allowed; ";
        };
        refused("open", open("/etc/hostname", O_RDONLY));
        refused("openat", openat(AT_FDCWD, "/etc/hostname", O_RDONLY));
        refused("creating a file", open("/tmp/quorvane-sandbox-probe", O_WRONLY | O_CREAT, 0600));
        char* const noArguments[] = {nullptr};
        refused("execve", execve("/bin/true", noArguments, noArguments));
        refused("socket", socket(AF_INET, SOCK_STREAM, 0));
        refused("ptrace", ptrace(PTRACE_TRACEME, 0, nullptr, nullptr));
        refused("kill of another process", kill(getppid(), 0));
        refused("fork", fork());
        // clone as for a thread, but into a new user namespace or as a
        // process sharing the memory: never a thread
        refused("a thread in a new namespace",
                syscall(SYS_clone, CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_NEWUSER,
                        nullptr, nullptr, nullptr, nullptr));
        refused("a process sharing the memory", syscall(SYS_clone, CLONE_VM | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
        if (syscall(SYS_clone3, nullptr, 0) != -1 || errno != ENOSYS) failures += "clone3 was not said to be missing; ";
        int fromThread = 0;
        try {
            std::thread([&] { fromThread = 7; }).join();
        } catch (const std::system_error&) {
            failures += "no thread could be started; ";
        }
        if (fromThread != 7) failures += "the thread did not run; ";
        void* code = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (code != MAP_FAILED) failures += "executable memory was allowed; ";
        ofPictureDecode decode;
        ofDecodedBitmap bitmap;
        if (!decode.readHeader(picture, "good.png", 16384, ofMaxDecodedBytes) || !decode.decodePixels(bitmap) ||
            bitmap.width() != 40)
            failures += "a picture did not decode; ";
        bitmap.reset();
        return 0;
    });
    EXPECT_EQ(probe.status, 0) << "the probe's status (128 + a signal when one ended it)";
    EXPECT_EQ(probe.failures, "");
}

// What a decoder a picture has taken over would do to other processes or
// to the machine, each tried under the filter in a child of the test.
TEST_F(DecoderProcess, TheFilterRefusesSignalsToOthersMemoryOfItsOwnRaisedLimitsAndPaths) {
    const ProbeReport probe = runProbe([&](std::string& failures) {
        // The program's sealed memory, as askPixels hands it over.
        const int memory = memfd_create("probe", MFD_ALLOW_SEALING);
        if (memory < 0 || ftruncate(memory, 4096) != 0 || fcntl(memory, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW) != 0)
            return 3;
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) return 3;
        if (!ofEnterDecoderSandbox()) failures += "could not enter; ";
        signal(SIGXFSZ, SIG_IGN);
        auto refused = [&](const char* what, long result, int error = EPERM) {
            if (result != -1 || errno != error) failures += std::string(what) + " was allowed; ";
        };
        // 1: a signal to another process through the socket's owner.
        refused("F_SETOWN", fcntl(pair[0], F_SETOWN, getppid()));
        refused("F_SETSIG", fcntl(pair[0], F_SETSIG, SIGKILL));
        refused("F_SETFL", fcntl(pair[0], F_SETFL, O_ASYNC | O_NONBLOCK));
        struct f_owner_ex owner = {F_OWNER_PID, getppid()};
        refused("F_SETOWN_EX", fcntl(pair[0], F_SETOWN_EX, &owner));
        if (fcntl(pair[0], F_GETFD) < 0) failures += "F_GETFD was refused; ";
        // 3: memory beyond its address space.
        refused("memfd_create", memfd_create("more", 0));
        refused("ftruncate of the handed memory", ftruncate(memory, 1 << 30));
        char page[4096] = {};
        // Not even within its size: no call writes a file (the pixels go
        // through a mapping).
        refused("write into the handed memory", ::write(memory, page, sizeof page), EFBIG);
        // 4: its processor time without limit.
        const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
        refused("setrlimit of the CPU time", setrlimit(RLIMIT_CPU, &unlimited));
        refused("prlimit of the CPU time", prlimit(0, RLIMIT_CPU, &unlimited, nullptr));
        // 6: what a path names.
        struct stat info;
        refused("newfstatat of a path", syscall(SYS_newfstatat, AT_FDCWD, "/etc/shadow", &info, AT_EMPTY_PATH));
        refused("stat", stat("/etc/hostname", &info));
        if (fstat(memory, &info) != 0 || info.st_size != 4096) failures += "fstat of a descriptor failed; ";
        return 0;
    });
    EXPECT_EQ(probe.status, 0) << "the probe's status (128 + a signal when one ended it)";
    EXPECT_EQ(probe.failures, "");
}

// A decoder ends with the program that started it: one that dies while the
// decoder runs, and one gone before the decoder asked to die with it.
TEST_F(DecoderProcess, ADecoderEndsWithTheProgramThatStartedIt) {
    // Orphans come to this process, so that their end can be seen.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const bool goneAtOnce : {false, true}) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        ChildProcess program([&] {
            close(report[0]);
            ofImageDecoder decoder;
            if (!decoder.start()) _exit(3);
            const int pid = decoder.processId();
            if (!goneAtOnce && !eventually([&] { return statusField(pid, "Seccomp") == "2"; })) _exit(3);
            if (::write(report[1], &pid, sizeof pid) != ssize_t(sizeof pid)) _exit(3);
            _exit(0);  // without a word to the decoder, nor its end
            return 0;
        });
        ASSERT_TRUE(program.started());
        close(report[1]);
        int decoder = 0;
        const bool told = read(report[0], &decoder, sizeof decoder) == ssize_t(sizeof decoder);
        close(report[0]);
        program.wait(10000);
        ASSERT_TRUE(told) << goneAtOnce;
        bool ended = false;
        for (int i = 0; i < 500 && !ended; ++i) {
            ended = waitpid(decoder, nullptr, WNOHANG) == decoder;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << (goneAtOnce ? "gone before the decoder started" : "gone while it ran");
        if (!ended) kill(decoder, SIGKILL);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A decoder that did not confine itself gets no picture; nor does a file of
// the kernel's reach a decoder: the stand-in answers every file it is given
// with its picture.
TEST_F(DecoderProcess, NoPictureReachesAnUnconfinedDecoderNorAKernelFileADecoder) {
    ofDecodedPicture picture;
    ofImageDecoder unconfined(UNCONFINED_DECODER);
    EXPECT_FALSE(unconfined.decode(write("honest.png", "any"), 16384, ofMaxDecodedBytes, picture));
    ofImageDecoder standIn(HOSTILE_DECODER);
    EXPECT_TRUE(standIn.decode(write("honest.png", "any"), 16384, ofMaxDecodedBytes, picture));
    for (const char* kernelFile : {"/proc/self/mem", "/proc/self/environ", "/sys/devices/system/cpu/online"}) {
        const std::string link = folder.path("honest.png");
        std::remove(link.c_str());
        ASSERT_EQ(symlink(kernelFile, link.c_str()), 0);
        ASSERT_TRUE(standIn.start());
        const int pid = standIn.processId();
        EXPECT_FALSE(standIn.decode(link, 16384, ofMaxDecodedBytes, picture)) << kernelFile;
        EXPECT_EQ(standIn.processId(), pid) << kernelFile << ": the decoder saw it";
        EXPECT_EQ(ofOpenPictureFile(link), -1) << kernelFile;
    }
    // procfs's links to open files lead to whatever this program has open
    // (its log, its settings): named directly or through a link of the
    // folder's, refused before the decoder sees anything, for that reason.
    const int secret = open(write("secret.txt", "the program's own file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(secret, 0);
    const std::string open = "/proc/self/fd/" + std::to_string(secret), link = folder.path("opened.png");
    ASSERT_EQ(symlink(open.c_str(), link.c_str()), 0);
    for (const std::string& path : {open, link, "/proc/self/root" + folder.path("secret.txt")}) {
        ASSERT_TRUE(standIn.start());
        const int pid = standIn.processId();
        const ofPictureResult result = standIn.decode(path, 16384, ofMaxDecodedBytes, picture);
        EXPECT_EQ(result.kind(), ofRefusalKind::cannotBeRead) << path;
        EXPECT_EQ(result.text(), ofKernelFileReason) << path;
        EXPECT_EQ(standIn.processId(), pid) << path << ": the decoder saw it";
    }
    close(secret);
}

// The decoder's deadline for the pixels follows from the sides of its
// promise, counted here: a 4 x 4 picture that claims the whole budget (which
// would earn it 18 s) and then never answers fails in a few seconds.
TEST_F(DecoderProcess, APixelDeadlineFollowsTheSidesNotTheDecodersClaim) {
    ofImageDecoder decoder(HOSTILE_DECODER);
    ASSERT_TRUE(decoder.start());
    ofDecodedPicture picture;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(decoder.decode(write("silentClaimingAll.png", "any"), 16384, ofMaxDecodedBytes, picture));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(waited.count(), ofDecodeDeadlineMs(ofMaxDecodedBytes) / 2) << "ms";
}

// The memory made for the pixels holds the channels the header promises:
// a decoder that claims a grey 16384 x 16384 picture gets 256 MiB, not the
// 1 GiB of four bytes a pixel, which it could fill and leave with the
// program. The stand-in tells what it was handed as its refusal.
TEST_F(DecoderProcess, ThePixelsMemoryIsSizedByTheChannelsTheHeaderPromises) {
    ofImageDecoder decoder(HOSTILE_DECODER);
    ofDecodedPicture picture;
    const ofPictureResult result = decoder.decode(write("greyClaim.png", "any"), 16384, ofMaxDecodedBytes, picture);
    EXPECT_EQ(result.text(), "handed " + std::to_string(16384 * 16384) + " bytes");
}

// The header's deadline is the same for every file: a decoder that never
// answers the header of a sparse file of 1 TiB (which earned it hours) is
// given up after it; one that ends just before it, each time it is asked,
// gets no second deadline from the fresh decoder the load tries next; and
// the real decoder reading a sparse PGM of one endless comment (read a
// chunk at a time, no longer a byte at a time, yet 1 TiB of it) is given up
// after it too. Each decoder has confined itself before the clock starts.
TEST_F(DecoderProcess, TheHeaderIsWaitedForOnceWhateverTheFilesSizeAndTheTries) {
    const std::string huge = write("silentHeader.png", "any"), comment = write("comment.pgm", "P5\n#");
    ASSERT_EQ(truncate(huge.c_str(), off_t(1) << 40), 0);
    ASSERT_EQ(truncate(comment.c_str(), off_t(1) << 40), 0);
    ofImageDecoder standIn(HOSTILE_DECODER), real;
    const std::pair<ofImageDecoder*, std::string> cases[] = {
        {&standIn, huge}, {&standIn, write("diesLate.png", "any")}, {&real, comment}};
    for (const auto& [decoder, path] : cases) {
        ASSERT_TRUE(decoder->start());
        const int pid = decoder->processId();
        ASSERT_TRUE(eventually([&] { return statusField(pid, "Seccomp") == "2"; }));
        ofDecodedPicture picture;
        const auto start = std::chrono::steady_clock::now();
        const ofPictureResult result = decoder->decode(path, 16384, ofMaxDecodedBytes, picture);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), ofHeaderDeadlineMs * 3 / 2)
            << path << " (ms)";
        EXPECT_EQ(result.text(), "damaged: the decoder hung or answered wrongly reading it") << path;
    }
}

// Sides over 65535 are refused whatever limit was asked for, before any
// product of them is formed.
TEST_F(DecoderProcess, SidesOverTheProtocolsLimitAreRefusedWhateverWasAsked) {
    ofImageDecoder decoder(HOSTILE_DECODER);
    ofDecodedPicture picture;
    // The stand-in's "overpromise" is one wider than the limit it is told.
    EXPECT_FALSE(decoder.decode(write("overpromise.png", "any"), std::numeric_limits<int>::max(), ofMaxDecodedBytes, picture));
    EXPECT_TRUE(decoder.decode(write("honest.png", "any"), std::numeric_limits<int>::max(), ofMaxDecodedBytes, picture));
    // A real picture one pixel tall: 65535 wide it shows, 65536 wide not.
    ofImageDecoder real;
    for (const int width : {65535, 65536}) {
        FIBITMAP* dib = FreeImage_Allocate(width, 1, 24);
        const std::string path = folder.path("wide" + std::to_string(width) + ".png");
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, path.c_str(), 0));
        FreeImage_Unload(dib);
        EXPECT_EQ(bool(real.decode(path, std::numeric_limits<int>::max(), ofMaxDecodedBytes, picture)), width == 65535)
            << width;
    }
}

// What the decoder writes to its standard error reaches this program's,
// line by line after a prefix, as text: whatever a terminal would act on is
// shown escaped, so that the captured output holds no ESC, no carriage
// return that could overwrite the prefix, no byte that is no UTF-8.
TEST_F(DecoderProcess, TheDecodersStandardErrorIsForwardedLineByLineAsText) {
    const std::string log = folder.path("stderr.txt");
    write("talks.png", "any");
    write("escapes.png", "any");
    ChildProcess program([&] {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 2) != 2) return 3;
        ofImageDecoder decoder(HOSTILE_DECODER);
        ofDecodedPicture picture;
        decoder.decode(folder.path("talks.png"), 16384, ofMaxDecodedBytes, picture);
        decoder.decode(folder.path("escapes.png"), 16384, ofMaxDecodedBytes, picture);
        return ofStandardErrorQueue().drain(5000) ? 0 : 4;
    });
    ASSERT_TRUE(program.started());
    program.wait(20000);
    EXPECT_EQ(program.status(), 0);
    const std::string printed = readFile(log);
    EXPECT_EQ(printed,
              "quorvane-decoder: a first line\n"
              "quorvane-decoder: and a second\n"
              "quorvane-decoder: \\x1b]52;c;ZWNobyBQV05FRA==\\x07\\x0dThe same file from a shell:\n"
              "quorvane-decoder: \\xff\\xc2\\x9b2J caf\xc3\xa9\n");
    EXPECT_EQ(printed.find('\x1b'), std::string::npos);
    EXPECT_EQ(printed.find('\r'), std::string::npos);
}

// However many decoders print however much (every picture has one, and a
// file rewritten ten times a second makes ten a second), all of them
// together print no more than 64 KiB at once and 1 KiB a second; the rest
// is dropped, and the next line printed says so.
TEST_F(DecoderProcess, TheDecodersOutputIsBoundedOverTimeAcrossDecoders) {
    const std::string log = folder.path("stderr.txt");
    write("floods.png", "any");
    write("talks.png", "any");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    ChildProcess program([&] {
        close(report[0]);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 2) != 2) return 3;
        const auto start = std::chrono::steady_clock::now();
        ofImageDecoder decoder(HOSTILE_DECODER);
        ofDecodedPicture picture;
        for (int i = 0; i < 10; ++i) decoder.decode(folder.path("floods.png"), 16384, ofMaxDecodedBytes, picture);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // room for one more line
        decoder.decode(folder.path("talks.png"), 16384, ofMaxDecodedBytes, picture);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t dropped = ofDecoderProcess::droppedOutputBytes();
        const bool told = ::write(report[1], &seconds, sizeof seconds) == ssize_t(sizeof seconds) &&
                          ::write(report[1], &dropped, sizeof dropped) == ssize_t(sizeof dropped);
        return ofStandardErrorQueue().drain(5000) && told ? 0 : 4;
    });
    ASSERT_TRUE(program.started());
    close(report[1]);
    double seconds = 0;
    uint64_t dropped = 0;
    const bool told = read(report[0], &seconds, sizeof seconds) == ssize_t(sizeof seconds) &&
                      read(report[0], &dropped, sizeof dropped) == ssize_t(sizeof dropped);
    close(report[0]);
    program.wait(60000);
    ASSERT_EQ(program.status(), 0);
    ASSERT_TRUE(told);
    const std::string printed = readFile(log);
    const size_t wrote = size_t(10) * 100 * (1000 + 18);  // 10 decoders, 100 lines each, with the prefix
    EXPECT_LE(double(printed.size()), 64 * 1024 + 1024 * seconds + 200) << seconds << " s";
    EXPECT_GE(dropped, wrote - printed.size());
    EXPECT_NE(printed.find(" bytes) of the decoders' output dropped: they may print 64 KiB at once and 1 KiB a second\n"
                           "quorvane-decoder: a first line\n"),
              std::string::npos);
}

// A standard error nobody reads (a pipe that fills and stays full) stops
// neither the loads nor the ends of their decoders: every load returns.
TEST_F(DecoderProcess, AStandardErrorNobodyReadsStopsNoLoad) {
    write("floods.png", "any");
    int never[2];
    ASSERT_EQ(pipe(never), 0);
    ChildProcess program([&] {
        if (dup2(never[1], 2) != 2) return 3;
        ofImageDecoder decoder(HOSTILE_DECODER);
        ofDecodedPicture picture;
        int decoded = 0;
        for (int i = 0; i < 20; ++i)
            decoded += bool(decoder.decode(folder.path("floods.png"), 16384, ofMaxDecodedBytes, picture));
        return decoded == 20 ? 0 : 4;
    });
    ASSERT_TRUE(program.started());
    EXPECT_TRUE(program.wait(60000)) << "a load waited on the full pipe";
    EXPECT_EQ(program.status(), 0);
    close(never[0]);
    close(never[1]);
}
