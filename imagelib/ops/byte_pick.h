// BytePick, a prepared shuffle that fetches scattered bits of a row into the lanes of one register.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/bytes.h"

namespace mrc {

class BytePick {
 public:
  static constexpr int32_t kLanes = 16;

  BytePick() = default;
  // Reaches kLanes bytes from `first` on, or the last ones of a row that ends before that. The row
  // is at least kLanes bytes long. Every lane starts out as 0.
  BytePick(int64_t first, int64_t rowBytes)
      : offset_(static_cast<int32_t>(std::min(first, rowBytes - kLanes))) {
    shuffle_.fill(kNoByte);
  }

  // Has a lane take the `bits` of one byte of the row. False when that is out of reach.
  bool set(int32_t lane, int64_t byte, uint32_t bits) {
    if (byte < offset_ || byte >= offset_ + kLanes) return false;
    shuffle_[lane] = static_cast<uint8_t>(byte - offset_);
    mask_[lane] = static_cast<uint8_t>(bits);
    return true;
  }

  [[gnu::target("ssse3")]] __m128i wholeBytes(const uint8_t* row) const {
    return _mm_shuffle_epi8(load<__m128i>(row + offset_), load<__m128i>(shuffle_.data()));
  }
  [[gnu::target("ssse3")]] __m128i bits(const uint8_t* row) const {
    return _mm_and_si128(wholeBytes(row), load<__m128i>(mask_.data()));
  }
  // The bytes of two picks, the first's in the lower half.
  [[gnu::target("avx2")]] static __m256i wholeBytes(const BytePick& first, const BytePick& second,
                                                    const uint8_t* row) {
    return _mm256_shuffle_epi8(halves(row + first.offset_, row + second.offset_),
                               halves(first.shuffle_.data(), second.shuffle_.data()));
  }

 private:
  static constexpr uint8_t kNoByte = 0x80;

  [[gnu::target("avx2")]] static __m256i halves(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load<__m128i>(low)), load<__m128i>(high),
                                   1);
  }

  std::array<uint8_t, kLanes> shuffle_ = {};
  std::array<uint8_t, kLanes> mask_ = {};
  int32_t offset_ = 0;
};

}  // namespace mrc
