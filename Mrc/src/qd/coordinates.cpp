// Mapping coordinates and rectangles between pixel grids.
#include "Mrc/src/qd/coordinates.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "base/checked.h"

namespace mrc {
namespace {

// One axis of a rectangle.
struct Extent {
  int32_t start = 0;
  int32_t length = 0;
};

// `end` is exclusive. An end before the start gives length 0, so 10 to 4 becomes an empty extent
// at 10.
Extent between(int64_t start, int64_t end) {
  return {saturate<int32_t>(start), saturate<int32_t>(std::max<int64_t>(end - start, 0))};
}

Box boxOf(Extent x, Extent y) { return {x.start, y.start, x.length, y.length}; }

// Maps the first and the last pixel, so that a target pixel touched only in part is included. At
// half resolution, pixels 3 to 6 become 1 to 3. A length of 0 counts as one pixel.
Extent mapExtent(Extent extent, uint32_t to, uint32_t from) {
  const auto last = saturate<int32_t>(int64_t{extent.start} + std::max(extent.length - 1, 0));
  return between(MapCoord(extent.start, to, from).first,
                 int64_t{MapCoord(last, to, from).last} + 1);
}

Extent alignExtent(int32_t start, int64_t end, int32_t cell) {
  return between(floorDiv(start, cell) * cell, roundUp(end, cell));
}

// The product can need more than 64 bits, so it is formed in 128 and capped at the largest
// int32_t. `value` must not be negative and the denominator must not be 0.
int32_t multiply(int32_t value, Fraction by, uint64_t bias) {
  const __uint128_t product =
      (static_cast<__uint128_t>(value) * by.numerator + bias) / by.denominator;
  return static_cast<int32_t>(std::min<__uint128_t>(product, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<Box> Rect::Intersect(const Box& a, const Box& b) {
  const Box common = intersect(a, b);
  return common.empty() ? std::nullopt : std::optional(common);
}

Box Rect::Union(const Box& a, const Box& b) {
  // An empty box adds nothing, not even its corner, so a union can be built up from an empty one.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return boxOf(between(std::min(a.x, b.x), std::max(a.right(), b.right())),
               between(std::min(a.y, b.y), std::max(a.bottom(), b.bottom())));
}

CoordRange MapCoord(int32_t value, uint32_t to, uint32_t from) {
  if (to == 0 || from == 0) return {};
  // Shrinking from 300 to 100, pixel 7 becomes 2. Growing from 100 to 250, pixel 1 becomes 3 to 4:
  // 250 / 100 rounded up, and 500 / 100 less one.
  const int64_t scaled = int64_t{value} * to;
  if (to <= from) {
    const auto only = static_cast<int32_t>(floorDiv(scaled, from));
    return {only, only};
  }
  // The finer pixels that map back to this one.
  return {saturate<int32_t>(ceilDiv(scaled, from)),
          saturate<int32_t>(ceilDiv(scaled + to, from) - 1)};
}

Point mapPoint(Point point, Resolution to, Resolution from) {
  return {MapCoord(point.x, to.x, from.x).first, MapCoord(point.y, to.y, from.y).first};
}

Box MapRect(const Box& rect, Resolution to, Resolution from) {
  return boxOf(mapExtent({rect.x, rect.width}, to.x, from.x),
               mapExtent({rect.y, rect.height}, to.y, from.y));
}

Box MapRect(const Box& rect, Size to, Size from) {
  return boxOf(mapExtent({rect.x, rect.width}, to.width, from.width),
               mapExtent({rect.y, rect.height}, to.height, from.height));
}

Box SnapRect(const Box& rect, Resolution own, Resolution other) {
  // Going to the other grid and back widens the box to whole pixels of the coarser one: at 600
  // against 200, pixels 4 to 8 become 3 to 8. An axis on which `own` is not the finer stays as it
  // was.
  const Box snapped = MapRect(MapRect(rect, other, own), own, other);
  const Box& across = own.x > other.x ? snapped : rect;
  const Box& down = own.y > other.y ? snapped : rect;
  return {across.x, down.y, across.width, down.height};
}

Box AlignRectToGrid(const Box& rect, Size cell) {
  return boxOf(alignExtent(rect.x, rect.right(), cell.width),
               alignExtent(rect.y, rect.bottom(), cell.height));
}

Box ClampRectToSize(const Box& rect, Size size) {
  return boxOf(between(rect.x, std::min<int64_t>(rect.right(), size.width)),
               between(rect.y, std::min<int64_t>(rect.bottom(), size.height)));
}

int32_t Fraction::timesRoundedDown(int32_t value) const { return multiply(value, *this, 0); }

int32_t Fraction::timesRoundedUp(int32_t value) const {
  // Adding one less than the denominator rounds up: 5 times 2/3 is (10 + 2) / 3 = 4, against 3
  // rounded down.
  return multiply(value, *this, denominator - 1);
}

Fraction ReduceFraction(Fraction fraction) {
  if (fraction.denominator == 0) return fraction;
  const uint64_t common = std::gcd(fraction.numerator, fraction.denominator);
  return {fraction.numerator / common, fraction.denominator / common};
}

// The products are formed before the reduction, so they have to fit as they are.
Fraction MultiplyFraction(Fraction a, Fraction b) {
  return ReduceFraction({a.numerator * b.numerator, a.denominator * b.denominator});
}

}  // namespace mrc
