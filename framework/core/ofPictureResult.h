// What came of loading one picture: loaded, or refused, with the kind of
// refusal and its words as a user reads them. The decoder process, the
// programs' side of it and the framework's image all answer with this one
// type, and the kind travels beside the words, so no caller ever reads the
// words to tell what happened.
//
// Every kind of refusal is listed here, with the words that begin it: a new
// kind is one more enumerator and one more maker below. Sizes are written
// "W x H", in ASCII throughout.
#pragma once
#include <cstdint>
#include <string>

enum class ofRefusalKind : uint32_t {
    none = 0,            ///< not refused: the picture loaded
    cannotBeRead,        ///< "cannot be read: ...", a folder, no regular file, nothing named
    notAPicture,         ///< "not a picture the viewer reads (...)", with what it looks like
    damaged,             ///< "damaged: ..." (where the file ends, what the library said, a decoder that broke)
    tooLargeForMemory,   ///< "too large for memory: ...", by the budget of one load
    outOfMemory,         ///< the system had not the memory a picture within the budget needs
    tooLarge,            ///< "too large: ..." a side past the most that is decoded, or a card that took it not
    decoderUnavailable,  ///< the picture decoder is missing, cannot be started, or none is installed
    notSupported,        ///< "not supported: ...", a readable format in a form that cannot be shown
};
/// The last kind, for a check of a kind that came from elsewhere.
constexpr ofRefusalKind ofLastRefusalKind = ofRefusalKind::notSupported;

class ofPictureResult {
public:
    /// Loaded.
    ofPictureResult() = default;
    /// Refused, of `kind`, in the words `text` as they stand.
    ofPictureResult(ofRefusalKind kind, std::string text);

    /// True when the picture loaded.
    explicit operator bool() const { return refusal == ofRefusalKind::none; }
    ofRefusalKind kind() const { return refusal; }
    /// Why it was refused, in words a user reads; "" when it loaded.
    const std::string& text() const { return words; }

    // The refusals whose words are made here.

    /// "cannot be read: " and the system's word for why.
    static ofPictureResult cannotBeRead(const std::string& why);
    /// "not a picture the viewer reads (PNG, JPEG, ...)", then `detail` as it
    /// stands (": it looks like a PDF document"; "" adds nothing).
    static ofPictureResult notAPicture(const std::string& detail);
    /// "damaged: " and what is wrong.
    static ofPictureResult damaged(const std::string& what);
    /// "not supported: " and what the picture is (a picture of a format the
    /// viewer reads, sound as far as can be told, in a form it cannot show:
    /// "a TIFF of 32-bit signed integer samples, 3 a pixel, RGB").
    static ofPictureResult notSupported(const std::string& what);
    /// "too large for memory: W x H pixels need N MB at once, the limit is M MB".
    static ofPictureResult tooLargeForMemory(uint64_t width, uint64_t height, uint64_t bytes, uint64_t limit);
    /// "too large: W x H pixels, a side over N (the most that is decoded)".
    /// Not the graphics card's limit: a picture past that is held in tiles.
    static ofPictureResult tooLargeASide(uint64_t width, uint64_t height, uint64_t limit);
    /// "the picture decoder is missing: looked for FOLDER/quorvane-decoder
    /// and FOLDER/../lib/quorvane/quorvane-decoder".
    static ofPictureResult decoderMissing(const std::string& programFolder);
    /// "the picture decoder could not be started: PROGRAM".
    static ofPictureResult decoderNotStarted(const std::string& program);

private:
    ofRefusalKind refusal = ofRefusalKind::none;
    std::string words;
};
