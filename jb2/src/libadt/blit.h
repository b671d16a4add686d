// Combines packed bitmaps with the five operators of ITU-T T.88.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry.h"
#include "imagelib/core/plane.h"
#include "jb2/src/libimage/image.h"

namespace mrc {

// Truth tables over the source 1100 and the destination 1010.
enum class BlitOp : uint8_t { kXor = 6, kAnd = 8, kXnor = 9, kReplace = 12, kOr = 14 };

// By the number that T.88 gives each operator.
inline constexpr std::array kCombinationOperators = {BlitOp::kOr, BlitOp::kAnd, BlitOp::kXor,
                                                     BlitOp::kXnor, BlitOp::kReplace};

// Some adjacent columns of a packed bitmap. The bits to either side of them are never drawn.
struct BitmapSlice {
  uint32_t* words = nullptr;
  int32_t wordsPerRow = 0;
  int32_t column = 0;  // The first.
  Size size;

  // The bitmap, as far as the slice's right edge.
  PlaneView plane() const {
    return {reinterpret_cast<uint8_t*>(words), ptrdiff_t{wordsPerRow} * kWordBytes,
            column + size.width, size.height, 1};
  }
};

inline BitmapSlice sliceOf(const PlaneView& plane) {
  return {plane.words(0), static_cast<int32_t>(plane.stride / kWordBytes), 0, plane.size()};
}

// These put the source's top left pixel at `at`, and leave out what falls off the destination.
void imBlit(HbxImage& destination, const HbxImage& source, Point at, BlitOp op);
// Here the source keeps its own origin, moved by `at`, in the destination's coordinates.
void imBlitOr(HbxImage& destination, const HbxImage& source, Point at);

// Draws only within `clip`, which must lie inside the destination. An unknown operator draws
// nothing.
void blitClipped(const PlaneView& destination, Box clip, const BitmapSlice& source, Point at,
                 BlitOp op);

// Touches only the pixels, not the padding of their rows.
void imFillOnes(const PlaneView& bitmap);

}  // namespace mrc
