// Constant prefix codes: spelled out in the source, and decoded by one look-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/bit_reader.h"

namespace mrc {

struct PrefixCode {
  uint32_t bits = 0;  // Right-aligned.
  int length = 0;
};

// Reads a list such as "10 011 0011". Any other count than kCount does not compile.
template <size_t kCount>
constexpr std::array<PrefixCode, kCount> spelledCodes(std::string_view digits) {
  std::array<PrefixCode, kCount> codes;
  size_t index = 0;
  for (const char digit : digits) {
    if (digit == ' ') {
      ++index;
    } else {
      codes[index] = {codes[index].bits << 1 | (digit == '1'), codes[index].length + 1};
    }
  }
  if (index + 1 != kCount) std::abort();
  return codes;
}

// Takes `code` if it comes next.
inline bool takeCode(BitReader& bits, PrefixCode code) {
  bits.refill();
  if (bits.peek(code.length) != code.bits) return false;
  bits.skip(code.length);
  return true;
}

struct PrefixMatch {
  int16_t value = 0;
  int16_t length = 0;  // 0 when the bits begin no code.
};

// For codes of up to kLongest bits whose long members all begin with zeros, as in T.4. Two small
// tables then do the work of one with 2^kLongest entries: the first is indexed by the bits after
// those zeros, the second by the leading bits of any other code.
template <int kLongest>
class PrefixTable {
 public:
  constexpr void add(PrefixCode code, int value) {
    const int spare = kLongest - code.length;
    for (uint32_t bits = code.bits << spare; bits < (code.bits + 1) << spare; ++bits) {
      slots_[slotOf(bits)] = {static_cast<int16_t>(value), static_cast<int16_t>(code.length)};
    }
  }

  // The code at the top of a 64-bit window.
  constexpr PrefixMatch find(uint64_t window) const {
    return slots_[slotOf(window >> (64 - kLongest))];
  }

 private:
  static constexpr int kIndexBits = 9;
  static constexpr size_t kHalf = 1 << kIndexBits;

  static constexpr size_t slotOf(size_t bits) {
    return bits < kHalf ? bits : kHalf + (bits >> (kLongest - kIndexBits));
  }

  std::array<PrefixMatch, 2 * kHalf> slots_ = {};
};

}  // namespace mrc
