// What an animation's replies from the decoder must hold to be believed,
// and its frames taken from the shared memory they were composed into.
#pragma once
#include <cstdint>

#include "ofAnimation.h"
#include "ofDecoderProtocol.h"

/// A header that counts frames (2 to maxFrames, RGBA, sides 1 to
/// `maxSide`) and promises at least the frames and their texture, within
/// `maxBytes`.
bool ofAnimationPromiseAcceptable(const ofDecoderProtocol::reply& header, int maxSide, uint64_t maxBytes);
/// The shared memory of the promised animation: its frames and delays.
uint64_t ofAnimationMemoryBytes(const ofDecoderProtocol::reply& header);
/// A framesReady reply of the promised animation, word for word.
bool ofFramesAcceptable(const ofDecoderProtocol::reply& frames, const ofDecoderProtocol::reply& header);
/// The frames in the sealed memory `shared` (not taken over), mapped
/// read-only, their delays clamped to 1 ms to maxDelayMs; null when it
/// cannot be mapped.
ofAnimationPtr ofMapAnimation(int shared, const ofDecoderProtocol::reply& frames);
