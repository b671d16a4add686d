// The constant codes in which token streams state sizes, use counts and steps.
#pragma once

#include <array>
#include <cstdint>

#include "base/bit_reader.h"
#include "imagelib/codecs/prefix_code.h"
#include "imagelib/core/ipw_result.h"

namespace mrc::token {

// A prefix names a range of values, and extra bits one value in it. An escape and a TC integer
// reach beyond the ranges: upwards when the escape's last bit is 1, else downwards.
struct ValueCode {
  static constexpr int kIndexBits = 9;  // The longest prefix of a range.

  struct Range {
    uint8_t length = 0;
    uint8_t extraBits = 0;
    int16_t base = 0;
  };

  PrefixCode escapePrefix;  // What the code's one or two escapes begin with.
  int escapeLength = 0;
  int32_t upperBase = 0;
  int32_t lowerBase = 0;
  // By the next bits. All begin a range or an escape, apart from kEndOfStrip among the S steps.
  std::array<Range, 1 << kIndexBits> ranges = {};
};

// Dictionaries. The end mark stands where a height class or a symbol would begin.
extern const ValueCode kSizeSteps;
extern const std::array<ValueCode, 2> kUseCounts;
inline constexpr PrefixCode kEndMark = {0b1110111, 7};

// Pages, whose header selects one of each. The end of a strip stands where an S step would.
extern const std::array<ValueCode, 2> kFirstSSteps;
extern const std::array<ValueCode, 3> kSSteps;
extern const std::array<ValueCode, 3> kStripSteps;
inline constexpr PrefixCode kEndOfStrip = {0b00, 2};

// A number of 8, 12, 17 or 39 bits.
IpwResult ip_readTCInteger(BitReader& bits, uint32_t* value);
// The caller has seen the escape's prefix.
IpwResult ip_readTCEscape(BitReader& bits, const ValueCode& code, int64_t* value);

// Comes before each code. A stream's last code may run into the zeros past its end, but no other
// may follow it.
inline IpwResult nextCode(BitReader& bits) {
  bits.refill();
  return bits.overrun() ? IpwResult::kBufferOverflow : IpwResult::kOk;
}

inline IpwResult readValue(BitReader& bits, const ValueCode& code, int64_t* value) {
  MRC_TRY(nextCode(bits));
  if (bits.peek(code.escapePrefix.length) == code.escapePrefix.bits) [[unlikely]] {
    return ip_readTCEscape(bits, code, value);
  }
  const ValueCode::Range range = code.ranges[bits.peek(ValueCode::kIndexBits)];
  bits.skip(range.length);
  *value = range.base + int64_t{bits.read(range.extraBits)};
  return IpwResult::kOk;
}

}  // namespace mrc::token
