// What a decoder's reply must hold to be believed, each check counted in 64
// bits from sides of at most 65535 (see ofDecoderProtocol.h), so that no
// word of a decoder that was taken over makes this side read or allocate
// outside what it asked for.
#pragma once
#include <cstdint>

#include "ofDecoderProtocol.h"

namespace ofReplyChecks {

/// A headerRead within what was asked (sides 1 to `maxSide`, a layout of 1,
/// 3 or 4 channels) promising at least the bytes the texture and the shared
/// memory alone take, and at most `maxBytes`.
bool promiseAcceptable(const ofDecoderProtocol::reply& header, int maxSide, uint64_t maxBytes);

/// The shared memory to make for a promised picture: room for its rows at
/// the channels it promises, at most `maxBytes`.
uint64_t pictureMemoryBytes(const ofDecoderProtocol::reply& header, uint64_t maxBytes);

/// What the load of a promised picture can take at most, counted from its
/// sides alone (never the decoder's claim), at most `maxBytes`: the pixel
/// step's deadline follows from it.
uint64_t loadEstimate(const ofDecoderProtocol::reply& header, uint64_t maxBytes);

/// A pixelsReady or rowsStarted whose rows are the promised picture's (or
/// it turned a quarter), every one inside the `memoryBytes` handed over,
/// one stride apart, within the budget with the texture.
bool pixelsAcceptable(const ofDecoderProtocol::reply& pixels, const ofDecoderProtocol::reply& promise,
                      uint64_t memoryBytes, uint64_t maxBytes);

/// The same layout, word for word (the end of streamed rows repeats their
/// start).
bool sameLayout(const ofDecoderProtocol::reply& a, const ofDecoderProtocol::reply& b);

}  // namespace ofReplyChecks
