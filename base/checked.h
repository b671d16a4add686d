// Integer arithmetic for sizes and positions that a document states.
//
// Sums and products of two 32-bit values are simply taken in 64 bits and then tested with
// std::in_range; the functions here cover what that does not.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace mrc {

// The product of all factors, or nothing when it (or a step on the way) does not fit a T.
template <std::integral T>
constexpr std::optional<T> checkedProduct(std::integral auto... factors) {
  T product = 1;
  if ((__builtin_mul_overflow(product, factors, &product) || ...)) return std::nullopt;
  return product;
}

// The T nearest to `value`.
template <std::integral T>
constexpr T saturate(std::integral auto value) {
  if (std::in_range<T>(value)) return static_cast<T>(value);
  return value > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// Division by a positive number, rounding down and up for negative dividends too.
constexpr int64_t floorDiv(int64_t value, int64_t divisor) {
  return value / divisor - (value % divisor < 0 ? 1 : 0);
}
constexpr int64_t ceilDiv(int64_t value, int64_t divisor) {
  return value / divisor + (value % divisor > 0 ? 1 : 0);
}

constexpr int64_t roundUp(int64_t value, int64_t multiple) {
  return ceilDiv(value, multiple) * multiple;
}

}  // namespace mrc
