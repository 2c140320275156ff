// Pictures decoded as the format's own reference decoder decodes them: WebP
// as dwebp does (lossy pictures of every width, the 4096 x 4096 of a desktop
// wallpaper among them), JPEG as djpeg does with libjpeg's defaults (the
// accurate transform, smooth chroma upsampling), row by row in the decoder
// process and whole in this one; and pictures that carry a colour profile
// as Little CMS converts them to sRGB (through PIL's ImageCms), those with
// an sRGB profile, a broken one or none as they are stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "childProcess.h"
#include "decodedPixels.h"
#include "magickReference.h"
#include "ofImageDecoder.h"
#include "ofImageFormats.h"
#include "pictureFiles.h"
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

// PIL's decode of the file, its colour profile (if any) converted to sRGB
// by Little CMS with the perceptual intent, as a PAM.
const char* const pilToSrgb = R"(
import io, sys
from PIL import Image, ImageCms
image = Image.open(sys.argv[1])
profile = image.info.get("icc_profile")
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
