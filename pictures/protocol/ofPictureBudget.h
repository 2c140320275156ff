// What one picture may cost, and what its header promises: the rules both
// sides of the decoder's protocol size a picture by, so that the programs
// that ask for pictures and the decoder that answers count the same bytes.
#pragma once
#include <cstdint>
#include <functional>

/// The most memory one picture may hold at once while it loads, in bytes,
/// in the decoder process and the program together: FreeImage's bitmap at
/// the file's own depth (twice while a JPEG turns to its EXIF orientation),
/// the 8-bit copy a conversion makes of it, the texture (4 bytes per colour
/// texel, as drivers keep RGB textures padded to RGBX, 1 per grey texel) and
/// any buffer of our own or of the decoder's (a run-length TGA expanded, a
/// progressive JPEG's coefficients), all counted together. The decoded
/// picture reaches the program in the shared memory it was decoded into, so
/// handing it over adds nothing. The header alone is enough to refuse a
/// picture, so a small file whose header claims a huge size is refused
/// before any pixel is decoded. 1 GiB lets through everything one would look
/// at here, far beyond the 1280 x 720 window: a 24-megapixel camera JPEG
/// (240 MB), an 8000 x 8000 scan in 8-bit RGBA (512 MB) and even at 16 bits
/// per channel (up to 1 GB), while a 16384 x 16384 colour picture (1.9 GB
/// and more) fails.
constexpr uint64_t ofMaxDecodedBytes = uint64_t(1) << 30;

/// Bytes of a FreeImage bitmap of w x h at `bitsPerPixel` (rows padded to 4 bytes).
inline uint64_t ofBitmapBytes(uint64_t width, uint64_t height, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4 * height;
}

/// Bytes of the texture a picture of w x h with `channels` takes (drivers
/// keep RGB textures padded to RGBX).
inline uint64_t ofTextureBytes(uint64_t width, uint64_t height, int channels) {
    return width * height * (channels == 1 ? 1 : 4);
}

/// Bytes of an animation's every frame in RGBA and its table of delays, as
/// the decoder hands them over (see ofDecoderProtocol.h).
inline uint64_t ofFramesBytes(uint64_t width, uint64_t height, uint64_t frames) {
    return width * height * 4 * frames + frames * 4;
}

/// What a picture's header promises: its size, its channels (1 grey, 3 RGB,
/// 4 RGBA: the most its pixels may need, which the memory they are decoded
/// into is sized by; they may still turn out to need fewer, a BMP's unused
/// fourth byte or a GIF without transparency) and every byte its load will
/// hold at once, as ofMaxDecodedBytes counts them.
struct ofPicturePromise {
    int width = 0, height = 0, channels = 0;
    uint64_t loadBytes = 0;
    /// The rows come out of the file one by one, top down, in their final
    /// place (see ofPictureDecode::decodesRowByRow).
    bool rowsInOrder = false;
};

/// Called with what the header promises while the pixels decode (the
/// picture may still turn out otherwise, or fail).
using ofWhileDecoding = std::function<void(int width, int height, int channels)>;
