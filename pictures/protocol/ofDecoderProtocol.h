// The messages between a program and its decoder process, over a socket pair
// of SOCK_SEQPACKET sockets (one message per send, never split or merged).
//
//   program                                  decoder
//            ◄───────────────────────────    ready (once, when it has confined itself)
//   askHeader (+ the open file) ─────────►   reads the format's header
//            ◄───────────────────────────    headerRead (size, layout, bytes) or refused (its kind, why)
//   askPixels (+ a sealed memfd) ────────►   decodes into that shared memory
//            ◄───────────────────────────    pixelsReady (the rows' layout in it) or refused
//
// or, for a picture decoded row by row (a baseline JPEG, a plain 8-bit PNG:
// see ofPictureDecode::decodesRowByRow), the layout first and the rows as
// they are done, so that the program uploads them meanwhile:
//
//            ◄───────────────────────────    rowsStarted (the rows' layout: as the header
//                                            promised, or as askPixels asked for: with a
//                                            filler byte, at a fraction of the size)
//            ◄───────────────────────────    rowsDone (rows from the top done), again and again
//            ◄───────────────────────────    pixelsReady (every row came from the file,
//                                            or, when askPixels accepts part of a
//                                            picture, those above rowsFromFile)
//                                            or refused (damaged after all)
//
// or, for an animation asked for as one (askHeader's wantFrames), a header
// that counts its frames, then every frame at once:
//
//            ◄───────────────────────────    headerRead (size, frameCount, loopCount)
//   askPixels (+ a sealed memfd) ────────►   composes every frame into it
//            ◄───────────────────────────    framesReady (the frames and their delays in it) or refused
//
// The frames lie one after the other, each width * height * 4 bytes of RGBA
// (red first), tightly packed, from the memory's start; after the last, one
// 32-bit delay in ms per frame (ofFramesBytes).
//
// The shared memory is the program's: made from the header's promise,
// sealed against growing and shrinking, handed over with askPixels. The
// decoder makes none, and no reply carries a descriptor.
//
// Every field has a fixed width, and both sides check the magic and the
// version; the program trusts nothing in a reply it did not ask for (see
// ofImageDecoder.cpp).
#pragma once
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ofPictureResult.h"

namespace ofDecoderProtocol {

constexpr uint32_t magic = 0x43454451;  // "QDEC" in the bytes of a little-endian word
constexpr uint32_t version = 6;
/// The decoder's end of the socket pair, in the decoder process.
constexpr int socketDescriptor = 3;
/// How long a decoder may take to start and confine itself, in ms: its
/// libraries load on a busy machine (or under a sanitizer) in well under it.
constexpr int startDeadlineMs = 15000;
/// The longest side of a picture either side takes: every size product of
/// the protocol is counted in 64 bits from sides up to it.
constexpr int maxSide = 65535;
/// Room for the file's name (its last part: the ending tells formats without
/// a signature), NUL-terminated.
constexpr int nameBytes = 256;
/// Room for the reason a refusal gives, NUL-terminated (see
/// ofPictureResult.h); the program shows only its printable ASCII.
constexpr int reasonBytes = 256;
/// The most frames an animation may have: its delays fit one small table.
constexpr int maxFrames = 10000;
/// The longest a frame may show, in ms (a GIF's longest delay).
constexpr int maxDelayMs = 655350;

enum requestKind : uint32_t { askHeader = 1, askPixels = 2 };
enum replyKind : uint32_t { headerRead = 1, pixelsReady = 2, refused = 3, ready = 4, rowsStarted = 5, rowsDone = 6, framesReady = 7 };

struct request {
    uint32_t magic = ofDecoderProtocol::magic;
    uint32_t version = ofDecoderProtocol::version;
    uint32_t kind = 0;
    int32_t maxSide = 0;     ///< askHeader: the longest side the program takes
    uint64_t maxBytes = 0;   ///< askHeader: the most bytes the load may hold
    uint64_t memoryBytes = 0;  ///< askPixels: the size of the shared memory it carries
    uint32_t wantFrames = 0;   ///< askHeader: 1 to have an animation's every frame
    uint32_t acceptPartial = 0;  ///< askPixels: a file that ends early is answered as far as its rows decoded
    /// askPixels, for rows decoded one by one: 1 to have those of an opaque
    /// colour picture as four bytes a pixel, red first, the fourth 255 (the
    /// layout a texture takes as it is, with no conversion on the way up).
    uint32_t withFiller = 0;
    /// askPixels, for a JPEG decoded row by row: 2, 4 or 8 to have it at
    /// that fraction of its sides (libjpeg's scaled transform, each side
    /// rounded up), for a picture shown that small; else 1 or 0.
    uint32_t scaleDenominator = 0;
    char name[nameBytes] = {};
};

struct reply {
    uint32_t magic = ofDecoderProtocol::magic;
    uint32_t version = ofDecoderProtocol::version;
    uint32_t kind = 0;
    int32_t width = 0, height = 0, channels = 0;
    uint32_t blueFirst = 0;  ///< pixelsReady, rowsStarted: colour bytes blue, green, red (, alpha)
    int32_t rows = 0;        ///< rowsDone: how many rows from the top are done
    int32_t rowsFromFile = 0;  ///< pixelsReady: the rows from the top the file gave; the rest are zero
    uint64_t loadBytes = 0;  ///< headerRead: every byte the load will hold
    uint32_t frameCount = 0;  ///< headerRead, framesReady: 2 or more for an animation, else 0
    uint32_t loopCount = 0;   ///< headerRead, framesReady: plays of an animation, 0 for ever
    // pixelsReady and rowsStarted (a pixelsReady that ends rows repeats rowsStarted's layout):
    int64_t rowStride = 0;      ///< from one row to the next; negative when rows lie bottom up
    uint64_t topRowOffset = 0;  ///< where the top row starts in the shared memory
    uint64_t byteCount = 0;     ///< the bytes of the shared memory the rows take, from its start
    uint32_t refusalKind = 0;       ///< refused: an ofRefusalKind other than none
    char reason[reasonBytes] = {};  ///< refused: why, in words a user reads
};

/// The seals of the shared memory askPixels hands over: the program maps it,
/// so it may never shrink under the mapping (a read past its end would be a
/// fault), nor grow into memory nobody counted. Writing is not sealed: the
/// decoder writes the pixels, and a decoder that changed them during the
/// upload could have written other pixels in the first place.
constexpr int requiredSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW;

}  // namespace ofDecoderProtocol

namespace ofDecoderProtocol {

/// Sends one message of `size` bytes over `socket`, with the descriptor `fd`
/// passed along unless it is -1. Never raises SIGPIPE: a peer that is gone
/// shows as false. Whether the whole message went.
bool sendMessage(int socket, const void* message, size_t size, int fd = -1);

enum class receipt { message, end, broken };

/// Receives one message of exactly `size` bytes and at most one descriptor
/// with it (`fd`, -1 when none), without waiting when `dontWait`. `end`
/// when the peer closed its end; `broken`, with every descriptor that came
/// closed, for anything else but one whole message (shorter, cut, or with
/// more than one descriptor).
receipt receiveMessage(int socket, void* message, size_t size, int& fd, bool dontWait = false);

/// A refused reply of `refusal`'s kind and words (cut to the room it has).
reply refusalOf(const ofPictureResult& refusal);

/// The refusal a refused reply carries, as the program may believe it: its
/// kind, and its words as they may be shown (printable ASCII only, anything
/// else a '?', at most 200 characters; "refused by the decoder" when it
/// gives none), for the decoder may have been taken over. Loaded (no
/// refusal) when its kind is none of the refusals: no sound reply.
ofPictureResult refusalIn(const reply& message);

}  // namespace ofDecoderProtocol

/// `text` (at most `count` bytes, up to a NUL) as it may be shown: printable
/// ASCII only, anything else a '?', at most 200 characters. Words from the
/// decoder process (which may have been taken over) or from its libraries.
std::string ofPrintableReason(const char* text, size_t count);
