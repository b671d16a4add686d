// The six kinds of pixel that an image can hold.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/checked.h"

namespace mrc {

// A bitonal 1 is black, and so is gray 0.
enum class PixelType : uint32_t {
  kNone = 0,
  kBitonal = 1,
  kGray4 = 2,
  kGray8 = 4,
  kPalette4 = 8,
  kPalette8 = 16,
  kRgb = 32,
};

// 0 for a value that names no type.
constexpr int32_t BitsPerPixelOfType(PixelType type) {
  switch (type) {
    case PixelType::kBitonal: return 1;
    case PixelType::kGray4:
    case PixelType::kPalette4: return 4;
    case PixelType::kGray8:
    case PixelType::kPalette8: return 8;
    case PixelType::kRgb: return 24;
    default: return 0;
  }
}

constexpr bool isGray(PixelType type) {
  return type == PixelType::kGray4 || type == PixelType::kGray8;
}
constexpr bool isPalette(PixelType type) {
  return type == PixelType::kPalette4 || type == PixelType::kPalette8;
}
// Whether values are intensities, which can be averaged.
constexpr bool isContinuous(PixelType type) { return isGray(type) || type == PixelType::kRgb; }

// The gray type whose channel is as deep as those of `type`.
constexpr PixelType grayLike(PixelType type) {
  return BitsPerPixelOfType(type) == 4 ? PixelType::kGray4 : PixelType::kGray8;
}

// The least type that can show pixels of both.
constexpr PixelType MergePixelType(PixelType a, PixelType b) {
  const auto [poorer, richer] = std::minmax(a, b);
  if (!isGray(poorer) || !isPalette(richer)) return richer;
  return poorer == PixelType::kGray4 ? PixelType::kPalette8 : PixelType::kRgb;
}

// The bytes of a row, as a multiple of `pad`.
constexpr int64_t PaddedRowBytes(int64_t width, int32_t bitsPerPixel, int32_t pad) {
  return roundUp(ceilDiv(width * bitsPerPixel, 8), pad);
}

}  // namespace mrc
