// Destination slots, and copying a raster into one.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/core/destination.h"
#include "imagelib/core/drawing.h"
#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// Hands a caller a raster of a wanted shape: an empty slot gets a new one, and a raster already in
// the slot is accepted when its shape is close enough. An accepted raster may be smaller than the
// result, and the Overflow tells by how much, since the excess lands in its frame. After writing
// the pixels, a caller can pass that Overflow to wp_clearDestOverflow. The rest moves pixels
// between planes, lines and whole rasters.
constexpr int64_t kResolutionTolerance = Resolution::fromDpi(8, 8).x;

// The bound is inclusive. Arguments are widened to 64 bits before the subtraction, so 32-bit sizes
// can't overflow it.
bool within(int64_t a, int64_t b, int64_t tolerance) { return std::abs(a - b) <= tolerance; }

// Sizes may differ by up to the frame in either direction. With a frame of 32, a slot 100 wide
// takes results from 68 to 132 wide; without a frame only 100 will do.
bool canHold(const PixrShape& destination, const PixrShape& result) {
  return destination.channels == result.channels && destination.colorModel == result.colorModel &&
         destination.colormap == result.colormap && destination.depth == result.depth &&
         destination.frame == result.frame &&
         within(destination.resolution.x, result.resolution.x, kResolutionTolerance) &&
         within(destination.resolution.y, result.resolution.y, kResolutionTolerance) &&
         within(destination.width, result.width, destination.frame) &&
         within(destination.height, result.height, destination.frame);
}

IpwResult getOrCreate(IPWState* state, decltype(w_createPixrChannels)* create,
                      const PixrShape& result, PIXR** slot, Overflow* overflow, bool* created) {
  IPW_REQUIRE(state, slot, kNullPointer);
  IPW_REQUIRE(state, overflow && isValid(result.colorModel), kInvalidParameter);
  // Read before the step below, which fills an empty slot and would make a new raster look like an
  // existing one.
  const bool empty = !*slot;
  *overflow = {};
  IPW_STEP(state, empty ? create(state, result, slot)
                        : wp_checkDestination(state, result, *slot, overflow));
  // Reached only on success, so a failure leaves the caller's flag as it was. The pointer may be
  // null.
  if (created) *created = empty;
  return kOk;
}

IpwResult getOrCreateLike(IPWState* state, decltype(w_createPixrChannels)* create,
                          const PIXR* source, PIXR** slot, Overflow* overflow, bool* created) {
  IPW_REQUIRE(state, slot && source, kNullPointer);
  IPW_REQUIRE(state, overflow, kInvalidParameter);
  // The next line reads the shape through this pointer, so the check has to come first.
  IPW_STEP(state, checkAnyPixr(state, source));
  return getOrCreate(state, create, shapeOf(*source), slot, overflow, created);
}

// Channel count, colour model and colormap are left to PixrShape's defaults, so none of them
// carries over from the given shape.
PixrShape asGray(const PixrShape& shape) {
  return {shape.width, shape.height, shape.depth, shape.resolution, shape.frame};
}

// Without a frame the sizes are equal, but the strides need not be.
void copyUnframedLines(const PlaneView& source, const PlaneView& destination) {
  // With strides of 12 and 16 bytes, 12 are copied. The longer stride would run into the next row,
  // or past the plane on the last one.
  const size_t bytes = std::min(source.stride, destination.stride);
  for (int32_t y = 0; y < source.height; ++y) {
    std::memmove(destination.row(y), source.row(y), bytes);
  }
}

}  // namespace

// Only a destination that is too small overflows: a result 110 wide in a raster 100 wide gives 10
// columns, one 90 wide gives 0. The Overflow is written on success alone.
IpwResult wp_checkDestination(IPWState* state, const PixrShape& result, const PIXR* destination,
                              Overflow* overflow) {
  IPW_STEP(state, w_checkPixr(state, destination, kOrder0, kAnyDepth, kAnyChannels, kAnyFrame));
  const PixrShape actual = shapeOf(*destination);
  IPW_REQUIRE(state, canHold(actual, result), kWrongDimensions);
  *overflow = {std::max(result.width - actual.width, 0),
               std::max(result.height - actual.height, 0)};
  return kOk;
}

// The creator matters only for an empty slot. A raster that is already there keeps its pixels,
// here and in wp_getOrCreateClearedDest.
IpwResult wp_getOrCreateDest(IPWState* state, const PixrShape& result, PIXR** slot,
                             Overflow* overflow, bool* created) {
  return getOrCreate(state, w_createPixrChannelsNoClear, result, slot, overflow, created);
}

IpwResult wp_getOrCreateClearedDest(IPWState* state, const PixrShape& result, PIXR** slot,
                                    Overflow* overflow, bool* created) {
  return getOrCreate(state, w_createPixrChannels, result, slot, overflow, created);
}

IpwResult wp_getOrCreateGrayDest(IPWState* state, const PixrShape& result, PIXR** slot,
                                 Overflow* overflow, bool* created) {
  return wp_getOrCreateDest(state, asGray(result), slot, overflow, created);
}

IpwResult wp_getOrCreateClearedGrayDest(IPWState* state, const PixrShape& result,
                                        bool clearExisting, PIXR** slot, Overflow* overflow,
                                        bool* created) {
  // Noted before the call fills the slot. A null slot is let through here, because the call below
  // rejects it.
  const bool existing = slot && *slot;
  MRC_TRY(wp_getOrCreateClearedDest(state, asGray(result), slot, overflow, created));
  if (existing && clearExisting) {
    IPW_STEP(state, w_rasterop(state, *slot, boxOf(shapeOf(**slot).size()), kRopClear));
  }
  return kOk;
}

IpwResult wp_makeDestLikeSource(IPWState* state, const PIXR* source, PIXR** slot,
                                Overflow* overflow, bool* created) {
  return getOrCreateLike(state, w_createPixrChannelsNoClear, source, slot, overflow, created);
}

IpwResult wp_makeClearedDestLikeSource(IPWState* state, const PIXR* source, PIXR** slot,
                                       Overflow* overflow, bool* created) {
  return getOrCreateLike(state, w_createPixrChannels, source, slot, overflow, created);
}

IpwResult wp_clearDestOverflow(IPWState* state, PIXR* destination, Overflow overflow) {
  // Unframed rasters are accepted only at the exact size, so their overflow is zero and they leave
  // before the frame check.
  if (overflow.columns <= 0 && overflow.rows <= 0) return kOk;
  IPW_STEP(state, checkFramedPixr(state, destination, kAnyDepth, kAnyChannels));
  // A larger overflow would reach beyond the frame that absorbs it.
  IPW_REQUIRE(state, overflow.columns <= kFrame && overflow.rows <= kFrame, kInvalidParameter);
  for (int32_t i = 0; i < destination->channelCount; ++i) {
    IPW_STEP(state, i_clearPixrOverflow(viewOf(*destination, i), overflow));
  }
  return kOk;
}

IpwResult i_clearPixrOverflow(const PlaneView& plane, Overflow overflow) {
  if (!isCreatableLayout(plane.depth, kFrame) || plane.depth == kWordBits) return kInvalidParameter;
  // Kernels write whole words, so the last word that the overflow touches is cleared to its end.
  const int32_t pixelsPerWord = kWordBits / plane.depth;
  // At depth 8 a word holds 4 pixels: a width of 101 with 2 columns over gives 103, rounded up to
  // 104, so columns 101 to 103 are cleared.
  const auto right = static_cast<int32_t>(roundUp(plane.width + overflow.columns, pixelsPerWord));
  if (overflow.columns > 0) fillBox(plane, {plane.width, 0, right - plane.width, plane.height}, 0);
  // The strip below the image starts at the left frame and covers the right one too, corners
  // included. With no rows over, the box is empty and fillBox does nothing.
  const int32_t framedWidth = std::max(right, plane.width + kFrame) + kFrame;
  fillBox(plane, {-kFrame, plane.height, framedWidth, overflow.rows}, 0);
  return kOk;
}

// The box has the source's size and isn't clipped, so a larger source spills into the
// destination's frame. The caller must have made sure that the frame can take it.
void ip_copyFramedImageLines(const PlaneView& source, const PlaneView& destination) {
  copyBox(destination, boxOf(source.size()), source, {});
}

// The offset counts bytes, and a word's first byte is its highest. Offset 5 with 6 bytes starts at
// word 1 with a shift of 8 bits and writes words 1 and 2 to their ends, keeping only the byte
// before the offset.
void ip_copyLineToOffset(uint32_t* line, int32_t offset, const uint32_t* source, int32_t bytes) {
  uint32_t* to = line + offset / kWordBytes;
  const int shift = offset % kWordBytes * 8;
  const int64_t words = ceilDiv(bytes, kWordBytes);
  if (shift == 0) {
    std::memmove(to, source, words * kWordBytes);
    return;
  }
  // Backwards, so that a line can be moved to the right in place.
  for (int64_t i = ceilDiv(bytes + offset % kWordBytes, kWordBytes) - 1; i >= 0; --i) {
    const uint32_t left = i > 0 ? source[i - 1] << (kWordBits - shift) : to[0] & highBits(shift);
    // The shift can spill into one word more than the source has: 4 bytes at offset 1 touch 2
    // words, and source[1] must not be read.
    to[i] = left | (i < words ? source[i] >> shift : 0);
  }
}

IpwResult w_copyPixr(IPWState* state, const PIXR* source, PIXR** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  IPW_STEP(state,
           w_checkPixr(state, source, kOrder0, kDepthUpTo8 | kDepth16, kAnyChannels, kAnyFrame));
  const PixrShape shape = shapeOf(*source);
  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shape));
  // Framed rasters may differ in size, so they are copied by pixel box; unframed ones match in
  // size and go by whole rows.
  const auto copyLines = shape.frame ? ip_copyFramedImageLines : copyUnframedLines;
  for (int32_t i = 0; i < shape.channels; ++i) {
    IPW_TRY(state, yieldStep(*state));
    copyLines(viewOf(*source, i), viewOf(*out, i));
  }
  return out.keep();
}

}  // namespace mrc
