// The signatures of the files people mistake for pictures.
#include "ofFileSignatures.h"

#include <cstring>

namespace {

bool startsWith(const unsigned char* start, size_t count, const char* prefix, size_t at = 0) {
    const size_t length = std::strlen(prefix);
    return count >= at + length && std::memcmp(start + at, prefix, length) == 0;
}

}  // namespace

std::string ofWhatFileLooksLike(const unsigned char* start, size_t count) {
    if (count == 0) return "an empty file";
    struct signature {
        const char* bytes;
        size_t at;
        const char* what;
    };
    static const signature signatures[] = {
        {"%PDF", 0, "a PDF document"},
        {"ftypheic", 4, "a HEIC picture"}, {"ftypheix", 4, "a HEIC picture"}, {"ftypmif1", 4, "a HEIC picture"},
        {"ftypmsf1", 4, "a HEIC picture"}, {"ftypavif", 4, "an AVIF picture"}, {"ftypavis", 4, "an AVIF picture"},
        {"ftypisom", 4, "an MP4 video"}, {"ftypmp4", 4, "an MP4 video"}, {"ftypqt", 4, "a QuickTime video"},
        {"\xFF\x0A", 0, "a JPEG XL picture"}, {"JXL \x0D\x0A\x87\x0A", 4, "a JPEG XL picture"},
        {"jP  \x0D\x0A\x87\x0A", 4, "a JPEG 2000 picture"}, {"\xFF\x4F\xFF\x51", 0, "a JPEG 2000 picture"},
        {"8BPS", 0, "a Photoshop picture (PSD)"}, {"v/1\x01", 0, "an OpenEXR picture"},
        {"/* XPM */", 0, "an XPM picture"}, {"<svg", 0, "an SVG drawing"}, {"<?xml", 0, "an XML file"},
        {"PK\x03\x04", 0, "a ZIP archive"}, {"\x1F\x8B", 0, "a gzip archive"}, {"7z\xBC\xAF\x27\x1C", 0, "a 7-Zip archive"},
        {"Rar!", 0, "a RAR archive"}, {"\x1A\x45\xDF\xA3", 0, "a Matroska or WebM video"},
        {"RIFF", 0, "a RIFF file (a video or sound, not WebP)"}, {"ID3", 0, "an MP3 sound"}, {"OggS", 0, "an Ogg file"},
        {"fLaC", 0, "a FLAC sound"}, {"\x7F" "ELF", 0, "a program"}, {"qoif", 0, "a QOI picture"},
        {"DDS ", 0, "a DirectDraw texture (DDS)"}, {"#?RADIANCE", 0, "a Radiance HDR picture"},
    };
    for (const signature& s : signatures)
        if (startsWith(start, count, s.bytes, s.at)) return s.what;
    if (count >= 4 && start[0] == 0 && start[1] == 0 && (start[2] == 1 || start[2] == 2) && start[3] == 0)
        return start[2] == 1 ? "an icon (ICO)" : "a cursor (CUR)";
    if (count >= 8 && (startsWith(start, count, "II*\0") || startsWith(start, count, "MM\0*")))
        return "";  // TIFF: read, so a refused one is damaged, not of another kind
    bool text = true;
    for (size_t i = 0; i < count && text; ++i)
        text = start[i] == '\t' || start[i] == '\n' || start[i] == '\r' || (start[i] >= 0x20 && start[i] != 0x7F);
    return text ? "a text file" : "";
}

ofPictureResult ofNotAPicture(const unsigned char* start, size_t count) {
    const std::string looks = ofWhatFileLooksLike(start, count);
    return ofPictureResult::notAPicture(count == 0 ? ": the file is empty" : looks.empty() ? "" : ": it looks like " + looks);
}
