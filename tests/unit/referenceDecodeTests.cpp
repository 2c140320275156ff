// Pictures decoded as the format's own reference decoder decodes them: WebP
// as dwebp does (lossy pictures of every width, the 4096 x 4096 of a desktop
// wallpaper among them), JPEG as djpeg does with libjpeg's defaults (the
// accurate transform, smooth chroma upsampling), row by row in the decoder
// process and whole in this one; and pictures that carry a colour profile
// as Little CMS converts them to sRGB (through PIL's ImageCms), those with
// an sRGB profile, a broken one or none as they are stored.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "childProcess.h"
#include "decodedPixels.h"
#include "magickReference.h"
#include "ofImageDecoder.h"
#include "ofImageFormats.h"
#include "pictureFiles.h"
#include "pngChunks.h"
#include "tempFolder.h"

namespace {

// What the decoder process gives, as RGBA rows top down.
RgbaPixels decodedThere(ofImageDecoder& decoder, const std::string& path) {
    ofDecodedPicture picture;
    if (!decoder.decode(path, 16384, ofMaxDecodedBytes, picture)) return {};
    return rgbaOf(picture.rows());
}

// A photo-like picture of w x h: smooth colour gradients under fine detail,
// with an alpha ramp when `alpha`, saved as PNG for the encoders to read.
std::string photoLike(const TempFolder& folder, const std::string& name, int w, int h, bool alpha) {
    const std::string path = folder.path(name);
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int detail = ((x * 7919 + y * 104729) >> 3) % 23;
            pixels.push_back(uint8_t((x * 255 / w + detail) & 0xFF));
            pixels.push_back(uint8_t((y * 255 / h + 2 * detail) & 0xFF));
            pixels.push_back(uint8_t(((x + y) * 255 / (w + h)) ^ (detail * 5)));
            if (alpha) pixels.push_back(uint8_t(x * 255 / w));
        }
    EXPECT_TRUE(writeImageFile(path, pixels, w, h, alpha ? 4 : 3)) << name;
    return path;
}

bool runQuietly(const std::vector<std::string>& argv) {
    SpawnOptions options;
    options.quiet = true;
    return runCaptured(argv, options, 120000).status == 0;
}

TEST(ReferenceDecode, WebpOfEveryWidthLossyOrNotDecodesAsDwebpDecodesIt) {
    struct webpCase {
        const char* what;
        int width, height;
        bool alpha, lossless;
    };
    // libwebp filters a lossy picture 512 or more wide on a thread of its
    // own unless told not to; the decoder process may start none.
    const webpCase cases[] = {
        {"lossy, 511 wide", 511, 200, false, false},
        {"lossy, 512 wide", 512, 16, false, false},
        {"lossy with alpha, 1000 wide", 1000, 300, true, false},
        {"lossless with alpha", 700, 90, true, true},
        {"lossy, 4096 x 4096", 4096, 4096, false, false},
    };
    TempFolder folder;
    ofImageDecoder decoder;
    for (const webpCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = photoLike(folder, "source.png", c.width, c.height, c.alpha);
        const std::string path = folder.path("picture.webp");
        ASSERT_TRUE(runQuietly(c.lossless ? std::vector<std::string>{"cwebp", "-quiet", "-lossless", source, "-o", path}
                                          : std::vector<std::string>{"cwebp", "-quiet", "-q", "75", source, "-o", path}));
        const RgbaPixels reference = toolDecode({"dwebp", "-quiet", "-pam", path, "-o", "-"});
        ASSERT_EQ(reference.width, c.width);
        const RgbaPixels decoded = decodedThere(decoder, path);
        ASSERT_EQ(decoded.width, c.width) << "refused";
        ASSERT_EQ(decoded.height, c.height);
        std::string where;
        EXPECT_EQ(alphaWeightedDifference(decoded, reference, &where), 0) << where;
    }
}

TEST(ReferenceDecode, JpegOfEveryKindDecodesAsDjpegDecodesItOnBothPaths) {
    struct jpegCase {
        const char* what;
        std::vector<std::string> options;  // for ImageMagick's writer
    };
    const jpegCase cases[] = {
        {"baseline, 4:2:0", {"-sampling-factor", "4:2:0"}},
        {"baseline, 4:2:2", {"-sampling-factor", "4:2:2"}},
        {"baseline, 4:4:4", {"-sampling-factor", "4:4:4"}},
        {"progressive, 4:2:0", {"-interlace", "JPEG", "-sampling-factor", "4:2:0"}},
        {"grey", {"-colorspace", "gray"}},
        {"CMYK", {"-colorspace", "cmyk"}},
    };
    TempFolder folder;
    const std::string source = photoLike(folder, "source.png", 301, 203, false);
    ofImageDecoder decoder;
    for (const jpegCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path("picture.jpg");
        std::vector<std::string> arguments = {source, "-quality", "85"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(path);
        ASSERT_TRUE(magickConvert(arguments));
        const RgbaPixels reference = toolDecode({"djpeg", path});
        ASSERT_EQ(reference.width, 301);
        std::string where;
        EXPECT_LE(alphaWeightedDifference(decodedThere(decoder, path), reference, &where), 1) << "decoder process " << where;
        EXPECT_LE(alphaWeightedDifference(decodedHere(path), reference, &where), 1) << "whole picture " << where;
    }
}

// Asked for them, a baseline JPEG comes at a fraction of its sides (each
// rounded up), the pixels djpeg -scale gives (at an eighth, a colour one
// within 2: the means of its blocks and of its chroma's quarters are
// worked out as libjpeg's transforms work them out, but not in its integer
// steps), and a colour one with a filler
// byte after each pixel (red first, the fourth 255: what a texture takes as
// it is); a grey JPEG takes no filler, and a PNG, which decodes at no
// fraction, is refused when asked for one.
TEST(ReferenceDecode, AJpegAskedForAFractionOrAFillerByteComesAsDjpegScalesIt) {
    struct scaleCase {
        const char* what;
        const char* file;
        int denominator;
        bool filler;
        int width, height, channels;
        bool jpeg;
        int most = 0;  ///< the largest difference from the reference allowed
    };
    const scaleCase cases[] = {
        {"colour, whole, filler", "colour.jpg", 1, true, 1001, 603, 4, true},
        {"colour, half", "colour.jpg", 2, false, 501, 302, 3, true},
        {"colour, an eighth, filler", "colour.jpg", 8, true, 126, 76, 4, true, 2},
        {"colour, a quarter, filler", "colour.jpg", 4, true, 251, 151, 4, true},
        {"grey, an eighth, filler", "grey.jpg", 8, true, 126, 76, 1, true},
        {"PNG, filler", "source.png", 1, true, 1001, 603, 3, false},
        {"PNG, an eighth", "source.png", 8, false, 0, 0, 0, false},
    };
    TempFolder folder;
    const std::string source = photoLike(folder, "source.png", 1001, 603, false);
    ASSERT_TRUE(magickConvert({source, "-quality", "90", "-sampling-factor", "4:2:0", folder.path("colour.jpg")}));
    ASSERT_TRUE(magickConvert({source, "-quality", "90", "-colorspace", "gray", folder.path("grey.jpg")}));
    for (const scaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path(c.file);
        ofImageDecoder decoder;
        decoder.setWithFiller(c.filler);
        if (c.denominator > 1) decoder.setScaleFor([&](int, int) { return c.denominator; });
        ofDecodedPicture picture;
        const ofPictureResult result = decoder.decode(path, 16384, ofMaxDecodedBytes, picture);
        if (!c.jpeg && c.denominator > 1) {
            EXPECT_EQ(result.kind(), ofRefusalKind::notSupported) << "a PNG decodes at no fraction";
            continue;
        }
        ASSERT_TRUE(result);
        const ofPixelRows& rows = picture.rows();
        ASSERT_EQ(rows.width, c.width);
        ASSERT_EQ(rows.height, c.height);
        ASSERT_EQ(rows.channels, c.channels);
        const RgbaPixels reference =
            c.jpeg ? toolDecode({"djpeg", "-scale", "1/" + std::to_string(c.denominator), path}) : decodedHere(path);
        std::string where;
        EXPECT_LE(alphaWeightedDifference(rgbaOf(rows), reference, &where), c.most) << where;
        int unfilled = 0;
        for (int y = 0; c.channels == 4 && y < rows.height; ++y)
            for (int x = 0; x < rows.width; ++x) unfilled += rows.top[rows.stride * y + x * 4 + 3] != 255;
        EXPECT_EQ(unfilled, 0);
    }
}

// PIL's decode of the file, its colour profile (if any) converted to sRGB
// by Little CMS with the perceptual intent, as a PAM.
const char* const pilToSrgb = R"(
import io, sys
from PIL import Image, ImageCms
image = Image.open(sys.argv[1])
profile = image.info.get("icc_profile")
if len(sys.argv) > 2:  # the pixels of argv[2] (djpeg's of the file), the profile argv[1]'s
    image = Image.open(sys.argv[2])
image = image.convert("RGBA" if image.mode in ("RGBA", "LA", "P") else "RGB")
if profile:
    image = ImageCms.profileToProfile(image, ImageCms.ImageCmsProfile(io.BytesIO(profile)),
                                      ImageCms.createProfile("sRGB"), renderingIntent=0, outputMode=image.mode)
image = image.convert("RGBA")
header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % image.size
sys.stdout.buffer.write(header.encode() + image.tobytes())
)";

const std::string profiles = "/usr/share/color/icc/colord/";

// `jpeg` with an APP2 colour profile segment of `profile` put after its
// start of image.
std::string withJpegProfile(const std::string& jpeg, const std::string& profile) {
    std::string segment = "ICC_PROFILE";
    segment += '\0';
    segment += "\x01\x01" + profile;
    const size_t length = segment.size() + 2;
    return jpeg.substr(0, 2) + "\xFF\xE2" + char(length >> 8) + char(length & 0xFF) + segment + jpeg.substr(2);
}

TEST(ReferenceDecode, PicturesWithAColourProfileAreConvertedToSrgbAsLittleCmsConvertsThem) {
    struct profileCase {
        const char* what;
        std::string name;
        std::vector<std::string> options;  // for ImageMagick's writer: the profile is assigned, not applied
        bool alpha;
    };
    const profileCase cases[] = {
        {"baseline JPEG, Adobe RGB (row by row)", "adobe.jpg", {"-profile", profiles + "AdobeRGB1998.icc"}, false},
        {"progressive JPEG, ProPhoto RGB (whole)", "prophoto.jpg",
         {"-interlace", "JPEG", "-profile", profiles + "ProPhotoRGB.icc"}, false},
        {"PNG, Adobe RGB", "adobe.png", {"-profile", profiles + "AdobeRGB1998.icc"}, false},
        {"PNG with alpha, wide gamut", "wide.png", {"-profile", profiles + "WideGamutRGB.icc"}, true},
        {"TIFF, Adobe RGB", "adobe.tif", {"-profile", profiles + "AdobeRGB1998.icc"}, false},
    };
    TempFolder folder;
    ofImageDecoder decoder;
    for (const profileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = photoLike(folder, c.alpha ? "alpha.png" : "source.png", 160, 120, c.alpha);
        const std::string path = folder.path(c.name);
        std::vector<std::string> arguments = {source, "-quality", "92"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(path);
        ASSERT_TRUE(magickConvert(arguments));
        const RgbaPixels reference = toolDecode({"/usr/bin/python3", "-c", pilToSrgb, path});
        ASSERT_EQ(reference.width, 160);
        std::string where;
        // The profile moves the colours far: left unconverted they would fail.
        EXPECT_GT(alphaWeightedDifference(decodedHere(source), reference), 10);
        EXPECT_LE(alphaWeightedDifference(decodedThere(decoder, path), reference, &where), 2) << "decoder process " << where;
        EXPECT_LE(alphaWeightedDifference(decodedHere(path), reference, &where), 2) << "in this process " << where;
    }
}

// The mean difference of a colour channel between two pictures of one size.
double meanDifference(const RgbaPixels& a, const RgbaPixels& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size() / 4 * 3);
}

// At an eighth, as a first look asks for it, a baseline JPEG's colour
// profile is applied too: as Little CMS applies it to djpeg's eighth. (A
// level or two apart before, as the decodes at an eighth are, two pixels
// can end far apart after it, dark and saturated where sRGB's curve is
// steep: the mean tells.)
TEST(ReferenceDecode, AnEighthOfAJpegWithAColourProfileIsConvertedToSrgbToo) {
    TempFolder folder;
    const std::string source = photoLike(folder, "source.png", 801, 403, false);
    const std::string path = folder.path("adobe.jpg");
    ASSERT_TRUE(magickConvert({source, "-quality", "92", "-sampling-factor", "4:2:0", "-profile",
                               profiles + "AdobeRGB1998.icc", path}));
    const std::string scaled = folder.path("eighth.ppm");
    ASSERT_TRUE(runQuietly({"djpeg", "-scale", "1/8", "-outfile", scaled, path}));
    const RgbaPixels reference = toolDecode({"/usr/bin/python3", "-c", pilToSrgb, path, scaled});
    ASSERT_EQ(reference.width, 101);
    ofImageDecoder decoder;
    decoder.setScaleFor([](int, int) { return 8; });
    const RgbaPixels eighth = decodedThere(decoder, path);
    ASSERT_EQ(eighth.width, 101);
    EXPECT_GT(meanDifference(toolDecode({"djpeg", "-scale", "1/8", path}), reference), 5) << "the profile moves colours far";
    EXPECT_LT(meanDifference(eighth, reference), 0.5);
}

// The EXIF orientation tag as a LONG or an SLONG (written so by some
// cameras and tools) turns the picture as the standard SHORT does.
TEST(ReferenceDecode, AnExifOrientationStoredAsALongOrAnSlongTurnsThePicture) {
    TempFolder folder;
    const std::string source = photoLike(folder, "source.png", 40, 30, false);
    ASSERT_TRUE(magickConvert({source, "-quality", "92", "-strip", folder.path("plain.jpg")}));
    const std::string plain = readFile(folder.path("plain.jpg"));
    auto withOrientation = [&](const std::string& name, unsigned char type) {
        const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A,
                                      0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, type, 0x00, 0x00,
                                      0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00};
        std::string value(reinterpret_cast<const char*>(exif), sizeof exif);
        if (type == 3) value.replace(28, 4, std::string("\x00\x06\x00\x00", 4));  // a SHORT fills the first half
        EXPECT_TRUE(writeFile(folder.path(name), plain.substr(0, 2) + value + plain.substr(2)));
        return folder.path(name);
    };
    ofImageDecoder decoder;
    const RgbaPixels asShort = decodedThere(decoder, withOrientation("short.jpg", 3));
    ASSERT_EQ(asShort.width, 30) << "a SHORT orientation 6 turns 40 x 30 to 30 x 40";
    for (unsigned char type : {4, 9}) {
        SCOPED_TRACE(type == 4 ? "LONG" : "SLONG");
        const std::string path = withOrientation(type == 4 ? "long.jpg" : "slong.jpg", type);
        EXPECT_EQ(alphaWeightedDifference(decodedThere(decoder, path), asShort), 0) << "decoder process";
        EXPECT_EQ(alphaWeightedDifference(decodedHere(path), asShort), 0) << "in this process";
    }
}

TEST(ReferenceDecode, AnSrgbProfileABrokenOneAndNoneLeaveThePixelsAsStored) {
    TempFolder folder;
    const std::string source = photoLike(folder, "source.png", 160, 120, false);
    const std::string plainJpeg = folder.path("plain.jpg"), plainPng = folder.path("plain.png");
    ASSERT_TRUE(magickConvert({source, "-quality", "92", "-strip", plainJpeg}));
    ASSERT_TRUE(magickConvert({source, "-strip", plainPng}));
    struct unchangedCase {
        const char* what;
        std::string path, plain;
    };
    std::string garbage;
    for (int i = 0; i < 600; ++i) garbage += char((i * 131 + 7) & 0xFF);
    const std::string srgbJpeg = folder.path("srgb.jpg"), srgbPng = folder.path("srgb.png");
    ASSERT_TRUE(writeFile(srgbJpeg, withJpegProfile(readFile(plainJpeg), readFile(profiles + "sRGB.icc"))));
    ASSERT_TRUE(magickConvert({source, "-profile", profiles + "sRGB.icc", srgbPng}));
    const std::string brokenJpeg = folder.path("broken.jpg");
    ASSERT_TRUE(writeFile(brokenJpeg, withJpegProfile(readFile(plainJpeg), garbage)));
    // A profile whose header says RGB, the rest of it garbage.
    std::string looksRgb = garbage;
    looksRgb.replace(12, 12, "mntrRGB XYZ ");
    looksRgb.replace(36, 4, "acsp");
    const std::string halfRgbJpeg = folder.path("halfrgb.jpg");
    ASSERT_TRUE(writeFile(halfRgbJpeg, withJpegProfile(readFile(plainJpeg), looksRgb)));
    const unchangedCase cases[] = {
        {"JPEG, sRGB profile", srgbJpeg, plainJpeg},
        {"PNG, sRGB profile", srgbPng, plainPng},
        {"JPEG, a profile of garbage", brokenJpeg, plainJpeg},
        {"JPEG, a profile of garbage behind an RGB header", halfRgbJpeg, plainJpeg},
    };
    ofImageDecoder decoder;
    for (const unchangedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbaPixels plain = decodedThere(decoder, c.plain);
        ASSERT_EQ(plain.width, 160);
        std::string where;
        EXPECT_EQ(alphaWeightedDifference(decodedThere(decoder, c.path), plain, &where), 0) << "decoder process " << where;
        EXPECT_EQ(alphaWeightedDifference(decodedHere(c.path), plain, &where), 0) << "in this process " << where;
    }
}

}  // namespace

namespace {

// A PNG of one row of 8-bit RGB `pixels` with the chunks `before` (type and
// data) ahead of its pixels.
std::string pngWith(const std::vector<std::pair<std::string, std::string>>& before, const std::vector<uint8_t>& pixels) {
    std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
    putBigEndian(ihdr, uint32_t(pixels.size() / 3), 4);
    putBigEndian(ihdr, 1, 4);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    putChunk(png, "IHDR", ihdr);
    for (const auto& chunk : before) putChunk(png, chunk.first.c_str(), chunk.second);
    const std::string raw = std::string(1, '\0') + std::string(pixels.begin(), pixels.end());
    uLongf packedBytes = compressBound(uLong(raw.size()));
    std::string packed(packedBytes, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedBytes, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(packedBytes);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    return png;
}

std::string bigEndian(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) putBigEndian(out, uint32_t(std::lround(v * 100000)), 4);
    return out;
}

double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double linearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
uint8_t toByte(double v) { return uint8_t(std::lround(std::min(1.0, std::max(0.0, v)) * 255)); }

// Display P3 in sRGB's primaries (both of D65 white), linear light.
std::vector<uint8_t> throughP3Matrix(const std::vector<uint8_t>& pixels, double (*decode)(double),
                                     double (*encode)(double)) {
    static const double m[3][3] = {{1.2249, -0.2247, 0.0}, {-0.0420, 1.0419, 0.0}, {-0.0197, -0.0786, 1.0979}};
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels.size(); i += 3) {
        const double rgb[3] = {decode(pixels[i] / 255.0), decode(pixels[i + 1] / 255.0), decode(pixels[i + 2] / 255.0)};
        for (int c = 0; c < 3; ++c) out.push_back(toByte(encode(m[c][0] * rgb[0] + m[c][1] * rgb[1] + m[c][2] * rgb[2])));
    }
    return out;
}

RgbaPixels rowOf(const std::vector<uint8_t>& rgb) {
    RgbaPixels out{int(rgb.size() / 3), 1, {}};
    for (size_t i = 0; i < rgb.size(); i += 3) out.rgba.insert(out.rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return out;
}

}  // namespace

// A PNG's colour chunks count in the format's order: cICP, then iCCP, then
// sRGB, then gAMA with cHRM where present. With iCCP or sRGB, gAMA is not
// applied on top; gAMA alone is applied for a display of gamma 2.2.
TEST(ReferenceDecode, APngsColourChunksCountInTheirOrder) {
    TempFolder folder;
    const std::vector<uint8_t> pixels = {32, 32, 32, 200, 100, 50, 128, 128, 128, 60, 180, 240, 255, 255, 255};
    const std::string adobe = readFile(profiles + "AdobeRGB1998.icc");
    ASSERT_FALSE(adobe.empty());
    uLongf packedBytes = compressBound(uLong(adobe.size()));
    std::string packedProfile(packedBytes, '\0');
    compress(reinterpret_cast<Bytef*>(&packedProfile[0]), &packedBytes, reinterpret_cast<const Bytef*>(adobe.data()),
             uLong(adobe.size()));
    packedProfile.resize(packedBytes);
    const std::pair<std::string, std::string> iccp{"iCCP", std::string("Adobe RGB\0\0", 11) + packedProfile},
        gammaOne{"gAMA", bigEndian({1.0})}, gamma22{"gAMA", bigEndian({0.45455})}, srgb{"sRGB", std::string(1, '\0')},
        srgbPrimaries{"cHRM", bigEndian({0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06})},
        p3Primaries{"cHRM", bigEndian({0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060})},
        cicpSrgb{"cICP", std::string("\x01\x0D\x00\x01", 4)}, cicpP3{"cICP", std::string("\x0C\x0D\x00\x01", 4)},
        cicpHdr{"cICP", std::string("\x09\x10\x00\x01", 4)};  // BT.2020 primaries, PQ: not shown as such

    const std::string profileOnly = folder.path("profileOnly.png");
    ASSERT_TRUE(writeFile(profileOnly, pngWith({iccp}, pixels)));
    const RgbaPixels byProfile = toolDecode({"/usr/bin/python3", "-c", pilToSrgb, profileOnly});
    ASSERT_EQ(byProfile.width, 5);
    std::vector<uint8_t> forDisplay22;
    for (uint8_t v : pixels) forDisplay22.push_back(toByte(std::pow(v / 255.0, 1 / 2.2)));
    auto power22 = [](double v) { return std::pow(v, 2.2); };
    auto root22 = [](double v) { return std::pow(v, 1 / 2.2); };
    struct colourCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> chunks;
        RgbaPixels want;
        int tolerance;
    };
    const colourCase cases[] = {
        {"iCCP (Adobe RGB) and gAMA 1.0: the profile alone", {gammaOne, iccp}, byProfile, 1},
        {"sRGB and gAMA 1.0: as stored", {srgb, gammaOne}, rowOf(pixels), 0},
        {"gAMA 1.0 alone: for a 2.2 display", {gammaOne}, rowOf(forDisplay22), 0},
        {"gAMA 1/2.2 alone: as stored", {gamma22}, rowOf(pixels), 0},
        {"gAMA 1.0 with sRGB's chromaticities: as gAMA alone", {gammaOne, srgbPrimaries}, rowOf(forDisplay22), 1},
        {"gAMA 1/2.2 with Display P3's chromaticities: to sRGB's primaries on a 2.2 display", {gamma22, p3Primaries},
         rowOf(throughP3Matrix(pixels, power22, root22)), 2},
        {"cICP of sRGB over iCCP and gAMA: as stored", {cicpSrgb, iccp, gammaOne}, rowOf(pixels), 0},
        {"cICP of Display P3 over gAMA: converted to sRGB", {cicpP3, gammaOne},
         rowOf(throughP3Matrix(pixels, srgbToLinear, linearToSrgb)), 2},
        {"cICP of HDR colours, not shown as such: the iCCP after it", {cicpHdr, iccp, gammaOne}, byProfile, 1},
        {"cICP of Display P3 alone (no chunk that keeps it from the rows read one by one)", {cicpP3},
         rowOf(throughP3Matrix(pixels, srgbToLinear, linearToSrgb)), 2},
    };
    ofImageDecoder decoder;
    for (const colourCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path("colour.png");
        ASSERT_TRUE(writeFile(path, pngWith(c.chunks, pixels)));
        std::string where;
        EXPECT_LE(alphaWeightedDifference(decodedThere(decoder, path), c.want, &where), c.tolerance) << "decoder process " << where;
        EXPECT_LE(alphaWeightedDifference(decodedHere(path), c.want, &where), c.tolerance) << "in this process " << where;
    }
}
