// The pixel buffer of one channel: its geometry, its allocation and the bits outside its image.
#pragma once

#include <array>
#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

struct PixrGeometry {
  int32_t bytesPerLine = 0;
  int32_t bufferSize = 0;
};

// Whether rasters can be made with this depth and frame.
bool isCreatableLayout(int32_t depth, int32_t frame);

// Lines are padded to this many bytes: 8 under the state's MMX switch, else 4.
int32_t ip_getWordSize(const IPWState& state);
// The word size when all four values are multiples of it, else 4.
int32_t ip_getAlignedWordSize(const IPWState& state, intptr_t a, intptr_t b, intptr_t c,
                              intptr_t d);
// No kernel uses the MMX registers, so there is nothing to save or restore.
inline void ip_mmxBegin(const IPWState&) {}
inline void ip_mmxEnd(const IPWState&) {}

// A buffer, framed size or line bit count above 2^31 - 1 answers kOutOfMemory.
IpwResult i_computePixrGeometry(const IPWState& state, Size size, int32_t depth, int32_t frame,
                                PixrGeometry* geometry);
IpwResult w_computePixrGeometry(IPWState* state, Size size, int32_t depth, int32_t frame,
                                PixrGeometry* geometry);

// How far pixel (0, 0) lies from the first pixel of the frame.
inline int64_t frameOffset(int32_t bytesPerLine, int32_t depth, int32_t frame) {
  return int64_t{frame} * bytesPerLine + int64_t{frame} * depth / 8;
}

// How far pixel (0, 0) lies from the start of `buffer`, once it is aligned to the word size.
IpwResult i_computePixrDataOffset(const IPWState& state, const uint8_t* buffer,
                                  int32_t bytesPerLine, int32_t depth, int32_t frame,
                                  int64_t* offset);
IpwResult w_computePixrDataOffset(IPWState* state, const uint8_t* buffer, int32_t bytesPerLine,
                                  int32_t depth, int32_t frame, int64_t* offset);

// Points a channel, whose stride, depth and frame are set, at its buffer, in which pixel (0, 0)
// lies `offset` bytes on (from w_computePixrDataOffset).
void placeInBlock(PIXR& channel, uint8_t* block, int64_t offset);

enum class AllocMode : int32_t { kAlloc = 0, kCalloc = 1, kRealloc = 2 };

// kRealloc needs a filled slot, the other modes an empty one.
IpwResult w_allocPixrData(IPWState* state, Size size, int32_t depth, int32_t frame, AllocMode mode,
                          uint8_t** slot);
// Fits each channel's buffer to a size changed through the setters, for its whole sharing ring.
IpwResult w_reallocPixrData(IPWState* state, PIXR* pixr);

// Zeroes what each line's last word holds beyond the width. For depths up to 8.
IpwResult i_clearBitsBeyondWidth(const PlaneView& plane);
// ANDs `keep` into those of `count` words, `stride` bytes apart, that have a bit of `test` set.
void ip_maskColumnWords(uint32_t* first, ptrdiff_t stride, int32_t count, uint32_t keep,
                        uint32_t test);
// The frame as four boxes: top, left, bottom and right.
std::array<Box, 4> frameBands(const PlaneView& plane);
// Zeroes the frame's pixels and nothing else.
void i_clearPixrFrame(const PlaneView& plane);

}  // namespace mrc
