// Mapping coordinates and rectangles between pixel grids. Results saturate instead of wrapping.
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry.h"
#include "imagelib/core/pixr.h"

namespace mrc {

struct Rect : Box {
  // Nothing when the two do not overlap.
  static std::optional<Box> Intersect(const Box& a, const Box& b);
  // An empty rectangle does not count.
  static Box Union(const Box& a, const Box& b);
};

// Both ends are inclusive.
struct CoordRange {
  int32_t first = 0;
  int32_t last = 0;

  friend constexpr bool operator==(CoordRange, CoordRange) = default;
};

// The pixels at resolution `to` that stand for pixel `value` at resolution `from`. Only the ratio
// of the two matters, so they may be in any unit. With either 0 the result is 0.
CoordRange MapCoord(int32_t value, uint32_t to, uint32_t from);
// The first pixel that stands for the point.
Point mapPoint(Point point, Resolution to, Resolution from);
// An empty rectangle is taken for the pixel at its corner.
Box MapRect(const Box& rect, Resolution to, Resolution from);
// Between two renditions of one picture, of the given sizes.
Box MapRect(const Box& rect, Size to, Size from);
// Widens a rectangle at resolution `own` to whole pixels of `other`, where that is coarser.
Box SnapRect(const Box& rect, Resolution own, Resolution other);

// Widens the rectangle to whole cells.
Box AlignRectToGrid(const Box& rect, Size cell);
// Cuts off what lies beyond the right and bottom edges.
Box ClampRectToSize(const Box& rect, Size size);

// value * to / from, to the nearest whole number. `from` is not 0.
constexpr uint64_t scaleToNearest(uint32_t value, uint32_t to, uint32_t from) {
  return (uint64_t{value} * to + from / 2) / from;
}

// A 16.16 resolution, rounded to dots per inch.
constexpr Resolution wholeDpi(Resolution resolution) {
  const auto round = [](uint64_t value) {
    return static_cast<uint32_t>((value + 0x8000) >> Resolution::kFractionBits);
  };
  return {round(resolution.x), round(resolution.y)};
}

// A ratio of products of two 32-bit numbers.
struct Fraction {
  uint64_t numerator = 1;
  uint64_t denominator = 1;

  // Of a value that is not negative, by a fraction whose terms are not 0.
  int32_t timesRoundedDown(int32_t value) const;
  int32_t timesRoundedUp(int32_t value) const;
  Fraction inverse() const { return {denominator, numerator}; }

  friend constexpr bool operator==(Fraction, Fraction) = default;
};

// To lowest terms, unless the denominator is 0.
Fraction ReduceFraction(Fraction fraction);
// The terms of both fit 32 bits.
Fraction MultiplyFraction(Fraction a, Fraction b);

}  // namespace mrc
