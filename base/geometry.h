// Points, sizes and boxes in whole pixels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mrc {

struct Point {
  int32_t x = 0;
  int32_t y = 0;

  friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
  int32_t width = 0;
  int32_t height = 0;

  friend constexpr bool operator==(Size, Size) = default;
};

struct Box {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  // The far edges are exclusive, and 64 bits wide so that they cannot wrap.
  constexpr int64_t right() const { return int64_t{x} + width; }
  constexpr int64_t bottom() const { return int64_t{y} + height; }
  constexpr Point corner() const { return {x, y}; }
  constexpr Size size() const { return {width, height}; }
  constexpr bool empty() const { return width <= 0 || height <= 0; }

  constexpr bool contains(const Box& other) const {
    return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
  }

  friend constexpr bool operator==(const Box&, const Box&) = default;
};

constexpr Box boxAt(Point corner, Size size) {
  return {corner.x, corner.y, size.width, size.height};
}
constexpr Box boxOf(Size size) { return boxAt({}, size); }

// Boxes that do not meet give a width or height of 0.
constexpr Box intersect(const Box& a, const Box& b) {
  const int32_t x = std::max(a.x, b.x);
  const int32_t y = std::max(a.y, b.y);
  const int64_t width = std::max<int64_t>(std::min(a.right(), b.right()) - x, 0);
  const int64_t height = std::max<int64_t>(std::min(a.bottom(), b.bottom()) - y, 0);
  return {x, y, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

}  // namespace mrc
