// Animations decoded frame by frame: an animated GIF (one with a loop
// extension and two image blocks or more) and an animated WebP (two frames
// or more), each frame composed as browsers compose it and handed over
// whole, with the time it shows and the loop count. A still picture, and
// any file these readers do not take, is left to the still decode
// (ofImageFormats.h), which shows an animation's first frame.
//
// Depends on our GIF reader (ofGifBlocks.h) and libwebp's demuxer; used by
// the decoder process, which reads the file through ofTrackedFile.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ofPictureReaders.h"  // ofReaderInput
#include "ofPictureResult.h"

/// A file read by offset through its descriptor with pread (never moved,
/// never closed here), as our readers read files.
class ofDescriptorInput {
public:
    ofDescriptorInput(int fd, uint64_t size);
    ofDescriptorInput(const ofDescriptorInput&) = delete;
    ofDescriptorInput& operator=(const ofDescriptorInput&) = delete;
    ofReaderInput source() { return {&callbacks, this, size}; }

private:
    static unsigned read(void* buffer, unsigned size, unsigned count, fi_handle handle);
    static unsigned write(void*, unsigned, unsigned, fi_handle) { return 0; }
    static int seek(fi_handle handle, long offset, int origin);
    static long tell(fi_handle handle);
    int fd;
    uint64_t size;
    uint64_t position = 0;
    FreeImageIO callbacks{read, write, seek, tell};
};

enum class ofAnimationKind { gif, webp };

/// What an animation's header says, before a frame is decoded.
struct ofAnimationHeader {
    ofAnimationKind kind = ofAnimationKind::gif;
    int width = 0, height = 0;
    int frameCount = 0;
    int loopCount = 0;  ///< plays, as the file says; 0 for ever
    /// Every byte the load holds at once: the frames, the program's texture
    /// and the reader's own work (canvases, a WebP file read whole).
    uint64_t loadBytes = 0;
};

/// True when the file at `in` is an animation one of these readers plays,
/// with its header in `out`; false for anything else (a still picture, a
/// damaged or unknown file), which the still decode then reads.
bool ofReadAnimationHeader(const ofReaderInput& in, ofAnimationHeader& out);

/// Refused when the animation cannot be taken: a side past `maxSide`, or
/// more than `maxBytes` at once (its frame count named).
ofPictureResult ofAnimationFits(const ofAnimationHeader& header, int maxSide, uint64_t maxBytes);

/// Every frame of the animation `header` describes, composed, into
/// `frames` (frameCount frames of width * height RGBA pixels, red first,
/// one after the other) and the time each shows, in ms, into `delaysMs`.
/// Refused, with why, for a file that turns out damaged.
ofPictureResult ofDecodeAnimation(const ofReaderInput& in, const ofAnimationHeader& header, unsigned char* frames,
                                  uint32_t* delaysMs);

/// The time a frame shows, as browsers show it: a delay of 10 ms or less
/// (a GIF's 0 or 1 hundredth) plays as 100 ms.
inline int ofShownDelayMs(int fileMs) { return fileMs <= 10 ? 100 : fileMs; }

// The two readers (ofGifFrames.cpp, ofWebpFrames.cpp).
bool ofReadGifAnimationHeader(const ofReaderInput& in, ofAnimationHeader& out);
ofPictureResult ofDecodeGifFrames(const ofReaderInput& in, const ofAnimationHeader& header, unsigned char* frames,
                                  uint32_t* delaysMs);
bool ofReadWebpAnimationHeader(const ofReaderInput& in, ofAnimationHeader& out);
ofPictureResult ofDecodeWebpFrames(const ofReaderInput& in, const ofAnimationHeader& header, unsigned char* frames,
                                   uint32_t* delaysMs);
