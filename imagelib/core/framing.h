// Adding the 32-pixel frame to a bare buffer of raster lines, and taking it away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// Writes one framed line: zeros, the words that hold `bytes` bytes of `source` from its byte
// `offset` (in pixel order) on with the last one masked, and zeros again. The line may overlap the
// source from the right.
void ip_copyLineIntoFrame(uint32_t* line, const uint32_t* source, int32_t offset, int32_t bytes,
                          int32_t frameBytes, uint32_t lastMask);

// The bare lines are `stride` bytes apart, so they may begin inside a word.
void i_copyIntoFramedBuffer(const uint32_t* bare, ptrdiff_t stride, const PlaneView& framed);
void i_copyOutOfFramedBuffer(const PlaneView& framed, uint32_t* bare, ptrdiff_t stride);

// The buffer holds the bare lines at its start, and is large enough for the framed ones.
IpwResult i_frameBufferInPlace(const IPWState& state, uint32_t* buffer, Size size, int32_t depth,
                               ptrdiff_t stride);
void i_unframeBufferInPlace(const PlaneView& framed, ptrdiff_t stride);

}  // namespace mrc
