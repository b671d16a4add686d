// Loads and stores at any alignment, byte order and bit masks.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>

namespace mrc {

static_assert(std::endian::native == std::endian::little, "rasters hold little-endian words");

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

template <typename T>
T load(const void* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

template <typename T>
void store(void* to, T value) {
  std::memcpy(to, &value, sizeof value);
}

template <std::unsigned_integral T>
constexpr T byteSwap(T value) {
  if constexpr (sizeof(T) == 8) return __builtin_bswap64(value);
  if constexpr (sizeof(T) == 4) return __builtin_bswap32(value);
  if constexpr (sizeof(T) == 2) return __builtin_bswap16(value);
  return value;
}

template <std::unsigned_integral T>
T load(const void* from, std::endian order) {
  const T value = load<T>(from);
  return order == std::endian::native ? value : byteSwap(value);
}

template <std::unsigned_integral T>
T loadBig(const void* from) {
  return load<T>(from, std::endian::big);
}

// The `count` lowest or highest bits of a 32-bit word, for counts from 0 to 32.
constexpr uint32_t lowBits(int count) { return static_cast<uint32_t>((uint64_t{1} << count) - 1); }
constexpr uint32_t highBits(int count) { return ~lowBits(32 - count); }

}  // namespace mrc
