// The geometry and allocation of pixel buffers, and the clearing of what lies around an image.
#include <bit>

#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/rasterop.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

constexpr int32_t kLongWordBytes = 8;
// Every buffer has room to move its image from a 4-byte to an 8-byte boundary.
constexpr int32_t kAlignmentSlack = kLongWordBytes - kWordBytes;

// Aligns the first image pixel, not the buffer. With 8-byte words, an address of 4096 and an
// offset of 132 give 4228, which leaves 4 over, so the image moves on by 4. Buffers are expected
// to start on a 4-byte boundary.
int32_t alignmentShift(const IPWState& state, const uint8_t* buffer, int64_t imageOffset) {
  const bool aligned = (reinterpret_cast<uintptr_t>(buffer) + imageOffset) % kLongWordBytes == 0;
  return ip_getWordSize(state) == kLongWordBytes && !aligned ? kAlignmentSlack : 0;
}

void* obtain(const Allocator& allocator, AllocMode mode, void* old, size_t size) {
  if (mode == AllocMode::kRealloc) return allocator.reallocate(old, size);
  return mode == AllocMode::kCalloc ? allocator.allocateZeroed(size) : allocator.allocate(size);
}

// Moves the channel's ring into `block`, each member's data as far from its start as before, and
// each member's framed origin `originOffset` bytes on from its data, as the channel's lies.
void moveRing(PIXR& channel, uint8_t* block, ptrdiff_t originOffset) {
  // Taken before the loop overwrites it, and kept as a number, since the old block may already be
  // gone and must not be used as a pointer.
  const auto oldAddress = reinterpret_cast<uintptr_t>(channel.block);
  PIXR* member = &channel;
  do {
    // A band whose data began 240 bytes into the old block begins 240 bytes into the new one.
    const uintptr_t dataOffset = reinterpret_cast<uintptr_t>(member->dataBuffer) - oldAddress;
    member->block = block;
    member->dataBuffer = block + dataOffset;
    member->framedOrigin = member->dataBuffer + originOffset;
    member = member->next;
  } while (member != &channel);
}

IpwResult reallocChannel(IPWState* state, PIXR& channel) {
  // A band knows nothing of the rows around it, so it cannot say how large the block should be.
  IPW_REQUIRE(state, channel.dataBuffer == channel.block, kInvalidParameter);
  // Saved before the reallocation, to restore the same distance between data and framed origin in
  // the new block.
  const ptrdiff_t originOffset = channel.framedOrigin - channel.block;
  uint8_t* block = channel.block;
  // The size comes from the channel's present fields, so a caller changing the raster's size sets
  // those first. The stored stride is used as it stands and isn't recomputed.
  IPW_STEP(state, w_allocPixrData(state, {channel.width, channel.height}, channel.depth,
                                  channel.frame, AllocMode::kRealloc, &block));
  // The old block is gone, so the ring moves before the next step can be refused.
  moveRing(channel, block, originOffset);
  int64_t offset = 0;
  // The new address may be aligned differently from the old one, so the offset is computed again.
  IPW_STEP(state, w_computePixrDataOffset(state, block, channel.bytesPerLine, channel.depth,
                                          channel.frame, &offset));
  // The block is already the new one, so the data pointers keep their places and only the framed
  // origins change.
  moveRing(channel, block,
           offset - frameOffset(channel.bytesPerLine, channel.depth, channel.frame));
  return kOk;
}

}  // namespace

// Allows the powers of two from 1 to 32. Depths 10 and 12 have flags in depthFlag but can't be
// created here. The range test comes before the cast, so a negative depth never reaches the bit
// test.
bool isCreatableLayout(int32_t depth, int32_t frame) {
  return (frame == 0 || frame == kFrame) && depth >= 1 && depth <= kWordBits &&
         std::has_single_bit(static_cast<uint32_t>(depth));
}

int32_t ip_getWordSize(const IPWState& state) { return state.useMmx ? kLongWordBytes : kWordBytes; }

int32_t ip_getAlignedWordSize(const IPWState& state, intptr_t a, intptr_t b, intptr_t c,
                              intptr_t d) {
  // The OR has its low three bits clear only if all four values do, so one test covers them: 16,
  // 24, 8 and 4 give 28, which is no multiple of 8, and the word size falls to 4.
  return (a | b | c | d) % kLongWordBytes == 0 ? ip_getWordSize(state) : kWordBytes;
}

IpwResult i_computePixrGeometry(const IPWState& state, Size size, int32_t depth, int32_t frame,
                                PixrGeometry* geometry) {
  if (!geometry || size.width < 0 || size.height < 0 || depth < 1 || frame < 0) {
    return kInvalidParameter;
  }
  const int64_t bothFrames = int64_t{2} * frame;
  // The framed width in bits and the framed height must each fit 32 bits. Sizes beyond that are
  // reported as kOutOfMemory, not as invalid parameters.
  if (!checkedProduct<int32_t>(size.width + bothFrames, depth) ||
      !std::in_range<int32_t>(size.height + bothFrames)) {
    return kOutOfMemory;
  }
  const int64_t wordBits = 8 * ip_getWordSize(state);
  // Only the image part is rounded up to whole words; the frame is added after it. At depth 1 with
  // 4-byte words, 70 pixels and a frame of 16 take 96 / 8 + 32 / 8 = 16 bytes.
  const int64_t bytesPerLine =
      roundUp(int64_t{size.width} * depth, wordBits) / 8 + bothFrames * depth / 8;
  // The height is rounded as the width is: 10 rows at depth 8 are 80 bits, rounded to 96, which
  // makes 12 rows. The buffer can thus hold more rows than the image has.
  const int64_t rows = roundUp(int64_t{size.height} * depth, wordBits) / depth + bothFrames;
  const int64_t bufferSize = rows * bytesPerLine + kAlignmentSlack;
  if (!std::in_range<int32_t>(bufferSize)) return kOutOfMemory;
  *geometry = {static_cast<int32_t>(bytesPerLine), static_cast<int32_t>(bufferSize)};
  return kOk;
}

IpwResult w_computePixrGeometry(IPWState* state, Size size, int32_t depth, int32_t frame,
                                PixrGeometry* geometry) {
  IPW_REQUIRE(state, geometry, kNullPointer);
  IPW_STEP(state, i_computePixrGeometry(*state, size, depth, frame, geometry));
  return kOk;
}

IpwResult i_computePixrDataOffset(const IPWState& state, const uint8_t* buffer,
                                  int32_t bytesPerLine, int32_t depth, int32_t frame,
                                  int64_t* offset) {
  if (!offset) return kInvalidParameter;
  *offset = frameOffset(bytesPerLine, depth, frame);
  *offset += alignmentShift(state, buffer, *offset);
  return kOk;
}

IpwResult w_computePixrDataOffset(IPWState* state, const uint8_t* buffer, int32_t bytesPerLine,
                                  int32_t depth, int32_t frame, int64_t* offset) {
  IPW_REQUIRE(state, offset, kNullPointer);
  IPW_STEP(state, i_computePixrDataOffset(*state, buffer, bytesPerLine, depth, frame, offset));
  return kOk;
}

// `offset` leads to the image and includes any alignment shift, so taking the frame off leaves the
// framed origin at the block itself or 4 bytes into it.
void placeInBlock(PIXR& channel, uint8_t* block, int64_t offset) {
  channel.block = channel.dataBuffer = block;
  channel.framedOrigin =
      block + offset - frameOffset(channel.bytesPerLine, channel.depth, channel.frame);
}

// kRealloc needs a buffer in the slot and the other modes an empty one, so an existing buffer
// can't be lost by overwriting. On failure the slot isn't written.
IpwResult w_allocPixrData(IPWState* state, Size size, int32_t depth, int32_t frame, AllocMode mode,
                          uint8_t** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  IPW_REQUIRE(state, mode == AllocMode::kRealloc || !*slot, kExpectedNull);
  IPW_REQUIRE(state, mode != AllocMode::kRealloc || *slot, kNullPointer);
  IPW_REQUIRE(state, mode >= AllocMode::kAlloc && mode <= AllocMode::kRealloc, kInvalidParameter);
  IPW_REQUIRE(state, isCreatableLayout(depth, frame), kInvalidParameter);
  PixrGeometry geometry;
  IPW_STEP(state, w_computePixrGeometry(state, size, depth, frame, &geometry));
  void* buffer = obtain(state->pixels(), mode, *slot, geometry.bufferSize);
  IPW_REQUIRE(state, buffer, kOutOfMemory);
  *slot = static_cast<uint8_t*>(buffer);
  return kOk;
}

// Works channel by channel and stops at the first failure, with the channels before it already
// moved. Pixel addresses fetched earlier are no longer valid.
IpwResult w_reallocPixrData(IPWState* state, PIXR* pixr) {
  IPW_STEP(state, checkAnyPixr(state, pixr));
  for (int32_t i = 0; i < pixr->channelCount; ++i) {
    MRC_TRY(reallocChannel(state, channelOf(*pixr, i)));
  }
  return kOk;
}

void ip_maskColumnWords(uint32_t* first, ptrdiff_t stride, int32_t count, uint32_t keep,
                        uint32_t test) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    uint32_t& word = first[i * (stride / kWordBytes)];
    // Words with no bit of `test` set are only read, not written.
    if (word & test) word &= keep;
  }
}

IpwResult i_clearBitsBeyondWidth(const PlaneView& plane) {
  if (!isCreatableLayout(plane.depth, 0) || plane.depth > 8) return kInvalidParameter;
  const uint32_t keep = lastWordMask(plane.width, plane.depth);
  // All bits are kept when the rows end on a word boundary, so nothing lies beyond the width. A
  // width of 70 at depth 1 uses 6 bits of the last word and leaves 26 to clear.
  if (keep == highBits(kWordBits)) return kOk;
  ip_maskColumnWords(plane.words(0) + plane.wordsPerRow() - 1, plane.stride, plane.height, keep,
                     ~keep);
  return kOk;
}

// Boxes are relative to the image, so the frame starts at negative coordinates. The top and bottom
// bands take the corners and the side bands only the image's height, so none overlap: a 10 by 5
// image with a frame of 2 has bands of 14 by 2 above and below, and 2 by 5 at the sides.
std::array<Box, 4> frameBands(const PlaneView& plane) {
  const int32_t frame = plane.frame;
  const int32_t framedWidth = plane.width + 2 * frame;
  return {Box{-frame, -frame, framedWidth, frame}, Box{-frame, 0, frame, plane.height},
          Box{-frame, plane.height, framedWidth, frame}, Box{plane.width, 0, frame, plane.height}};
}

void i_clearPixrFrame(const PlaneView& plane) {
  for (const Box& band : frameBands(plane)) fillBox(plane, band, 0);
}

}  // namespace mrc
